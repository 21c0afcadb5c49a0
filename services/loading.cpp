/*
 * Drives a loading screen and sets up a black background camera. Loading hands its target scene to
 * the loader in Start, runs it once from the first Update, and copies the loader's progress into
 * the bar and the text on every Update.
 */
#include "services/loading.h"

#include <cmath>

#include "platform/scene_loader.h"

namespace motos {

MOTOS_REGISTER(Loading) {
  t.Field("imageProgressBar", &Loading::imageProgressBar)
      .Field("textProgressBar", &Loading::textProgressBar)
      .Field("target_scene", &Loading::target_scene);
}
MOTOS_REGISTER(ResizeAspect) {}

void Loading::Start() {
  Log("start loading");
  E().loader().Prepare(target_scene);
}

void Loading::Update() {
  if (isFirstUpdate) {
    isFirstUpdate = false;
    E().loader().RunPrepared();
  }
  ShowProgress(E().loader().Progress());
}

// Bar and text are handled apart, so either may be missing. A progress of 0.125 shows as 13%.
void Loading::ShowProgress(float p) {
  if (Element* bar = imageProgressBar.Get())
    if (auto* img = bar->Get<Image>()) img->fill_amount = p;
  if (Element* txt = textProgressBar.Get())
    if (auto* t = txt->Get<Text>()) {
      // Whole per cent, halves away from zero.
      long v = std::lround(static_cast<double>(p) * 100.0);
      t->text = std::to_string(v) + "%";
    }
}

void ResizeAspect::Start() {
  auto view = std::make_unique<Element>("BackGround_Camera");
  auto* cam = view->Add<Camera>();
  cam->depth = -10;
  cam->culling_mask = 0;
  cam->far_clip = 1;
  cam->background = {0, 0, 0, 1};
  cam->orthographic = true;
  cam->clear = true;
  // cam points into view, so its settings are made before ownership passes on.
  E().Adopt(std::move(view), nullptr);
}

}  // namespace motos
