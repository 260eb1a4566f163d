// An X server that refuses the program: one line with the server's reason.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "tests/faults/faults.h"
#include "tests/support/printing.h"
#include "tests/support/session.h"

namespace e2e {
namespace {

// Rows of the tables print by their names.
using testing_support::PrintTo;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// An authority file of one entry that fits every display: family FamilyWild
// (0xFFFF), no address, no display number, then the protocol's name and the
// cookie; every field is a 16-bit big-endian length and its bytes.
void WriteAuthority(const fs::path& path, const std::string& cookie) {
  std::string entry;
  const auto field = [&](const std::string& bytes) {
    entry += static_cast<char>(bytes.size() >> 8);
    entry += static_cast<char>(bytes.size() & 0xFF);
    entry += bytes;
  };
  entry += "\xFF\xFF";  // FamilyWild
  field("");            // address
  field("");            // display number
  field("MIT-MAGIC-COOKIE-1");
  field(cookie);
  Write(path, entry);
}

std::string RandomCookie() {
  std::random_device random;
  std::string cookie(16, '\0');
  for (char& c : cookie) c = static_cast<char>(random());
  return cookie;
}

struct RefusedCase {
  const char* name;
  bool wrongCookie;  // the program offers a cookie the server does not know; else none
  // Everyone let in (`xhost +`), then access control back on (`xhost -`).
  bool accessControlAgain;
  const char* reason;  // the server's own words
  // fontconfig complains of its configuration meanwhile: the face is looked
  // for beside the display's opening, and what it says is caught.
  bool fontconfigComplains = false;
};

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, EndsWithTheServersReasonInOneLine) {
  const RefusedCase& c = GetParam();
  if (AnotherProgramUnderTest()) GTEST_SKIP() << "the desktop build's own X connection";
  TempDir dir("mindpeek-faults");
  const std::string cookie = RandomCookie();
  const fs::path serverAuthority = dir.Path() / "server";
  WriteAuthority(serverAuthority, cookie);
  XServer server(ServerOptions{24, serverAuthority.string(), cookie});
  if (c.accessControlAgain) {
    XDisableAccessControl(server.Connection());
    XEnableAccessControl(server.Connection());
    XSync(server.Connection(), False);
  }
  const fs::path offered = dir.Path() / "offered";
  if (c.wrongCookie) {
    std::string wrong = cookie;
    for (char& b : wrong) b = static_cast<char>(~b);
    WriteAuthority(offered, wrong);
  }

  std::string environment = "XAUTHORITY=" + offered.string();
  if (c.fontconfigComplains) {
    const fs::path configuration = dir.Path() / "fonts.conf";
    Write(configuration, "garbage\x01\n");
    environment += " FONTCONFIG_FILE=" + configuration.string();
  }
  Program program("env " + environment + " " + LaunchCommand(), server.Name());
  const std::optional<int> status = program.WaitExit(1000ms);
  ASSERT_TRUE(status) << "still running after a second; stderr: " << program.Stderr();
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(program.Stderr(), "mindpeek: cannot open the display: the X server at " +
                                  server.Name() + " refused the connection: " + c.reason + "\n");
}

constexpr const char* kNoProtocol =
    "Authorization required, but no authorization protocol specified";

INSTANTIATE_TEST_SUITE_P(
    Faults, Refused,
    testing::Values(RefusedCase{"NoCookie", false, false, kNoProtocol},
                    RefusedCase{"WrongCookie", true, false, "Invalid MIT-MAGIC-COOKIE-1 key"},
                    RefusedCase{"AccessControlBackOn", false, true, kNoProtocol},
                    RefusedCase{"WhileFontconfigComplains", false, false, kNoProtocol, true}),
    testing_support::CaseName());

}  // namespace
}  // namespace e2e
