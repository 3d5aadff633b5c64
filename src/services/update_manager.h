// The update manager: once per run, in the background, it reads the version
// published on the update site and, when it differs from the running one,
// offers it. An accepted offer opens the product page (portable
// installation) or downloads the installer into the user's Downloads
// folder, verifies its signature and starts it. All its texts stay English.
//
// Threads: "update-check" and "update-download" touch no control; they hand
// every result to the GUI thread as a posted call, which drops it when the
// manager or the main window is gone by then.
#pragma once

#include "base/dialogs.h"
#include "platform/environment.h"
#include "platform/installer_check.h"
#include "services/http_client.h"
#include "services/service_host.h"
#include "services/update_rules.h"

#include <wx/string.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class wxWindow;

namespace orvane::services {

class UpdateDialog;

// Where updates come from and who must have signed them: build settings.
struct UpdateSite {
    // The site's address without a trailing slash; empty: no update check.
    std::string address;
    // The signer the installer's signature must name.
    wxString publisher;

    // The build's settings (ORVANE_UPDATE_SITE, ORVANE_UPDATE_PUBLISHER).
    static UpdateSite from_build();
};

// What the manager uses of the world; tests replace parts of it.
struct UpdateServices {
    // Whether the HTTP client was found at start.
    std::function<bool()> http_available;
    // GET, the whole body, within `limits`; throws on any failure (a status
    // of 400 or more and a limit passed included) with the failure's
    // description as its message.
    std::function<std::string(const std::string& url, const HttpLimits& limits)> get;
    // Streamed GET: `on_start` with the Content-Length size (0: none), then
    // the body in chunks of at most DOWNLOAD_CHUNK_SIZE bytes, never empty.
    // Throws as `get` does.
    std::function<void(const std::string& url, const HttpLimits& limits,
                       const std::function<void(std::uint64_t size)>& on_start,
                       const std::function<void(std::string_view chunk)>& on_chunk)>
        get_stream;
    // Every box and the progress dialog.
    std::shared_ptr<DialogService> dialogs;
    // Shows the offer modally; gives its end code.
    std::function<int(UpdateDialog&)> show_offer;
    // Names a control for assistive technology.
    NameControl name_control;
    // Opens a page or a file with its default handler; throws on failure.
    std::function<void(const wxString& target)> open;
    // Checks a downloaded installer and puts it in place (see
    // platform::CheckedInstaller::check).
    std::function<std::unique_ptr<platform::CheckedInstaller>(
        const wxString& downloaded, const wxString& target, const wxString& publisher)>
        check_installer;
    // The environment of the home-folder rule.
    platform::EnvLookup env;

    // The real ones: the program's HTTP client, the toolkit's dialogs, the
    // platform's default handler and installer check, the process environment.
    static UpdateServices defaults();
};

class UpdateManager {
public:
    UpdateManager(ServiceHost* parent, const wxString& product_name, const wxString& version,
                  bool portable = false, UpdateSite site = UpdateSite::from_build(),
                  UpdateServices services = UpdateServices::defaults());
    ~UpdateManager();
    UpdateManager(const UpdateManager&) = delete;
    UpdateManager& operator=(const UpdateManager&) = delete;

    ServiceHost* const parent;
    const wxString product_name;
    const wxString version;
    const bool portable;

    // Starts the thread "update-check" and returns at once. Does nothing
    // without the HTTP client, without an update site, or when the product
    // name cannot be part of a file name. GUI thread.
    void check_async();

    // Shows the offer; on acceptance opens the product page (portable) or
    // starts the download. GUI thread.
    void _offer_update(const wxString& new_version, const wxString& changes);

    // Shows the progress dialog, with a Cancel button, and starts the thread
    // "update-download". A cancel ends the download at once as a failed one;
    // the thread removes what it wrote. GUI thread.
    void _download_async(const wxString& new_version);

    // Posted by the download thread: finishes the progress, verifies the
    // installer and only then says it is ready, starts it and closes the
    // main window. A refused installer is removed. GUI thread.
    void _download_finished(const wxString& downloaded, const wxString& target);
    // Posted by the download thread: says what failed. GUI thread.
    void _download_failed(const wxString& detail);

    // What the threads read: fixed at construction, shared so that a thread
    // that outlives the manager still has it.
    struct Context;
    // What posted calls reach back to: the manager while it lives, and the
    // download's progress dialog.
    struct Link;

private:

    std::shared_ptr<const Context> context_;
    std::shared_ptr<Link> link_;
};

}  // namespace orvane::services
