// Start-up in a browser page: the canvas back end, the clock-seeded generator
// and frmMain. main raises Load and returns; the page stays alive and calls
// one handler for each key press or click.
#include <array>

#include "app/frm_main.h"
#include "assets/assets.h"
#include "forms/fatal.h"
#include "forms/form.h"
#include "forms/random.h"
#include "forms/web/web_backend.h"

namespace {

// The page shows the pictures from their own image files, which lie beside it;
// the form needs only their size.
forms::Image PictureSize(int) {
  return {assets::kPictureSide, assets::kPictureSide, {}};
}

}  // namespace

int main() {
  // Out of memory ends in the one line on the page.
  forms::EndWhenOutOfMemory();
  // Static: the page goes on calling into them after main has returned.
  static forms::web::WebBackend backend(
      {.title = app::kCaption,
       .pictureFiles = {"teleporter_red.gif", "teleporter_green.gif", "teleporter_blue.gif"}});
  static forms::Form form(backend);
  static forms::ClockRandom random;
  static app::FrmMain frmMain(form, random,
                              app::TeleporterSources(assets::kPictureSide, PictureSize));
  backend.Start(form, frmMain);
  return 0;
}
