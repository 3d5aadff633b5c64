#include "ui/builder_frame.h"

namespace orvane::ui {

void BuilderFrame::update_preview() {}

}  // namespace orvane::ui
