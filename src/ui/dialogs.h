// Every modal box, chooser and question the frame shows goes through the
// dialog service (declared below the window, in base/dialogs.h, so that the
// background services share it). Here: the real one, with wx dialogs.
#pragma once

#include "base/dialogs.h"

#include <wx/string.h>
#include <wx/window.h>

#include <memory>

namespace orvane::ui {

using orvane::DialogService;
using orvane::ProgressView;

// The real dialogs of the toolkit.
std::shared_ptr<DialogService> make_wx_dialogs();

}  // namespace orvane::ui
