// The SDL back end's event loop: Load, then every input the loop reads, each
// handler run to its end and its result shown.
#include <memory>

#include "forms/form.h"
#include "forms/sdl/backend_state.h"
#include "forms/sdl/inputs.h"
#include "forms/sdl/sdl_backend.h"

namespace forms::sdl {

int SdlBackend::Run(Form& form, FormEvents& events) {
  impl_->events = &events;
  form.RaiseLoad(events);
  std::unique_ptr<Inputs> inputs;
  bool present = true;
  while (!form.Ended()) {
    // The screen is laid out for the size it is shown at, never shown at
    // another (an expose read before the size change would show the old
    // screen on the new size, and the size change then find nothing changed).
    if (impl_->WindowSizeChanged() && impl_->FollowWindow()) {
      form.RaiseResize(events);
      present = true;
    }
    // TakeDirty first: it must be reset even when an expose asks anyway.
    if (impl_->canvas->TakeDirty() || present) {
      impl_->Present();
      present = false;
    }
    // Once the first screen is on its way: the pictures' pixels, which no
    // screen before the first input shows, and the inputs.
    if (!inputs) {
      form.HandPictures();
      inputs = std::make_unique<Inputs>(impl_->window);
    }
    const Inputs::Input input = inputs->Next();
    switch (input.kind) {
      case Inputs::Kind::kQuit:
        return 0;
      case Inputs::Kind::kKey:
        form.RaiseKeyDown(events, input.key, input.shift);
        break;
      case Inputs::Kind::kPress:
        form.RaiseMouseDown(impl_->LogicalX(input.x), impl_->LogicalY(input.y), input.button);
        break;
      case Inputs::Kind::kRelease:
        form.RaiseMouseUp(events, impl_->LogicalX(input.x), impl_->LogicalY(input.y), input.button);
        break;
      case Inputs::Kind::kResized:
        if (impl_->FollowWindow()) form.RaiseResize(events);
        present = true;
        break;
      case Inputs::Kind::kExposed:
        // SDL does not say which part was exposed: all of it is sent.
        impl_->canvas->Exposed();
        present = true;
        break;
    }
  }
  return 0;
}

}  // namespace forms::sdl
