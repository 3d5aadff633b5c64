// The application object: builds the main window and the two background
// services, and defers the first focus and the update check.
#pragma once

#include "ui/guarded_app.h"

namespace orvane::app {

class BuilderApp : public ui::GuardedApp {
public:
    bool OnInit() override;
};

}  // namespace orvane::app
