# Turns one asset into a C++ source holding its bytes, so the program carries
# its artwork and reads nothing from disk. Run by the build whenever the asset
# changes:
#   cmake -DINPUT=asset -DOUTPUT=source.cpp -DFUNCTION=Name -P embed_file.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line keep the generated source readable.
set(line "")
foreach(i RANGE 15)
  string(APPEND line "0x[0-9a-f][0-9a-f],")
endforeach()
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}" "// The bytes of ${name}, written by the build from the committed file.
#include \"assets/embedded.h\"

namespace assets::embedded {
namespace {

constexpr unsigned char kBytes[] = {
    ${bytes}
};

}  // namespace

std::span<const unsigned char> ${FUNCTION}() { return kBytes; }

}  // namespace assets::embedded
")
