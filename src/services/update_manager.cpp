#include "services/update_manager.h"

#include "base/convert.h"
#include "base/new_file.h"
#include "platform/shell_open.h"
#include "base/threads.h"
#include "platform/user_folders.h"
#include "services/http_client.h"
#include "services/update_dialog.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include <filesystem>
#include <tuple>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

namespace orvane::services {

struct UpdateManager::Context {
    wxString product_name;
    wxString version;
    UpdateSite site;
    UpdateServices services;
};

struct UpdateManager::Link {
    UpdateManager* manager = nullptr;  // nullptr once the manager is gone
    std::unique_ptr<ProgressView> progress;
    // From _download_async until _download_finished or _download_failed has
    // run (GUI thread only): a result posted later is dropped.
    bool downloading = false;
    // Set by the user's cancel; the download thread asks it while it waits.
    std::atomic<bool> cancelled{false};
};

namespace {

using std::chrono::seconds;

// Starts a thread named `name` that does not hold up the end of the
// program; a failure escaping its body ends only the thread.
void start_daemon_thread(const char* name, std::function<void()> body) {
    platform::start_thread(name, std::move(body)).detach();
}

// Posts `call(manager)` to the GUI thread; dropped when the manager or its
// main window is gone by then.
void post_to_manager(const std::shared_ptr<UpdateManager::Link>& link,
                     std::function<void(UpdateManager&)> call) {
    platform::post_to_main_thread([link, call = std::move(call)] {
        UpdateManager* manager = link->manager;
        if (!manager || !manager->parent || !manager->parent->parent_window()) return;
        call(*manager);
    });
}

// "[Errno N] message: 'path'" for a failure of the file system.
wxString file_error(const std::error_code& code, const wxString& path) {
    return wxString::Format("[Errno %d] ", code.value()) + system_error_text(code, path);
}

wxString join_path(const wxString& folder, const wxString& name) {
    return from_fs_path(fs_path(folder) / fs_path(name));
}

// A new file in `folder` for the download; its name is free when made.
std::pair<std::FILE*, wxString> create_temporary(const wxString& folder, const wxString& name) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const wxString path = join_path(
            folder, name + wxString::Format(".%08x.part", static_cast<unsigned>(random())));
        try {
            return {platform::create_new_file(path), path};
        } catch (const std::system_error& e) {
            if (e.code() != std::errc::file_exists) {
                throw std::runtime_error(file_error(e.code(), path).utf8_string());
            }
        }
    }
    throw std::runtime_error(
        file_error(std::make_error_code(std::errc::file_exists), folder).utf8_string());
}

void remove_file(const wxString& path) {
    std::error_code ignored;
    std::filesystem::remove(fs_path(path), ignored);
}

void _check_worker(const UpdateManager::Context& context,
                   const std::shared_ptr<UpdateManager::Link>& link) {
    // What installers of earlier runs were started from is no longer needed.
    platform::CheckedInstaller::remove_leftovers();
    std::string body;
    try {
        HttpLimits limits{seconds(UPDATE_CHECK_TIMEOUT_SECONDS)};
        limits.max_body = VERSION_FILE_MAX_BYTES;
        body = context.services.get(version_file_url(context.site.address, context.product_name),
                                    limits);
    } catch (...) {
        return;  // no connection, an error status, ...: silent, no retry
    }
    std::optional<UpdateOffer> offer = offer_from_version_file(body, context.version);
    if (!offer) return;
    post_to_manager(link, [offer = *offer](UpdateManager& manager) {
        manager._offer_update(offer.new_version, offer.changes);
    });
}

void _download_worker(const UpdateManager::Context& context,
                      const std::shared_ptr<UpdateManager::Link>& link,
                      const wxString& new_version) {
    std::FILE* file = nullptr;
    wxString temporary;
    try {
        const wxString file_name = installer_file_name(context.product_name, new_version);
        const std::optional<wxString> folder = platform::downloads_folder(context.services.env);
        if (!folder) {
            throw std::runtime_error(
                "No home folder is known: none of HOME, USERPROFILE and HOMEPATH is set.");
        }
        std::error_code code;
        std::filesystem::create_directories(fs_path(*folder), code);
        if (code) throw std::runtime_error(file_error(code, *folder).utf8_string());
        const wxString target = join_path(*folder, file_name);

        // Written under a name of its own until the signature has passed, so
        // neither a broken download nor an unchecked file takes the place of
        // an installer already there.
        std::tie(file, temporary) = create_temporary(*folder, file_name);
        std::uint64_t total = 0;
        std::uint64_t downloaded = 0;
        HttpLimits limits{seconds(UPDATE_DOWNLOAD_TIMEOUT_SECONDS)};
        limits.stall_window = seconds(DOWNLOAD_STALL_SECONDS);
        limits.stall_bytes = DOWNLOAD_STALL_BYTES;
        limits.cancelled = [&link] { return link->cancelled.load(); };
        context.services.get_stream(
            installer_url(context.site.address, file_name), limits,
            [&](std::uint64_t size) { total = size; },
            [&](std::string_view chunk) {
                if (chunk.empty()) return;
                if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size()) {
                    throw std::runtime_error(
                        file_error(std::error_code(errno, std::generic_category()), temporary)
                            .utf8_string());
                }
                downloaded += chunk.size();
                const int percent = download_percent(downloaded, total);
                const wxString message = downloaded_message(downloaded);
                platform::post_to_main_thread([link, percent, message] {
                    if (link->progress) link->progress->update(percent, message);
                });
            });
        const int closed = std::fclose(file);
        file = nullptr;
        if (closed != 0) {
            throw std::runtime_error(
                file_error(std::error_code(errno, std::generic_category()), temporary).utf8_string());
        }
        if (link->cancelled) throw HttpError("The transfer was cancelled.");
        // Dropped (and the file with it) when the download was cancelled or
        // the window has gone meanwhile.
        platform::post_to_main_thread([link, temporary, target] {
            UpdateManager* manager = link->manager;
            if (!link->downloading || !manager || !manager->parent ||
                !manager->parent->parent_window()) {
                remove_file(temporary);
                return;
            }
            manager->_download_finished(temporary, target);
        });
    } catch (...) {
        wxString detail = "Unknown error";
        try {
            throw;
        } catch (const std::exception& e) {
            detail = message_of(e);
        } catch (...) {
        }
        if (file) std::fclose(file);
        // Nothing of a failed download is kept.
        if (!temporary.empty()) remove_file(temporary);
        post_to_manager(link, [link, detail](UpdateManager& manager) {
            if (link->downloading) manager._download_failed(detail);
        });
    }
}

}  // namespace

UpdateSite UpdateSite::from_build() {
    UpdateSite site;
#ifdef ORVANE_UPDATE_SITE
    site.address = ORVANE_UPDATE_SITE;
#endif
#ifdef ORVANE_UPDATE_PUBLISHER
    site.publisher = wxString::FromUTF8(ORVANE_UPDATE_PUBLISHER);
#endif
    while (!site.address.empty() && site.address.back() == '/') site.address.pop_back();
    return site;
}

UpdateManager::UpdateManager(ServiceHost* parent_host, const wxString& product_name_,
                             const wxString& version_, bool portable_, UpdateSite site,
                             UpdateServices services)
    : parent(parent_host),
      product_name(product_name_),
      version(version_),
      portable(portable_),
      context_(std::make_shared<const Context>(
          Context{product_name_, version_, std::move(site), std::move(services)})),
      link_(std::make_shared<Link>()) {
    link_->manager = this;
}

UpdateManager::~UpdateManager() {
    link_->manager = nullptr;
    link_->progress.reset();
}

void UpdateManager::check_async() {
    const Context& context = *context_;
    if (!context.services.http_available || !context.services.http_available()) return;
    if (context.site.address.empty()) return;
    // The name becomes part of the installer's file name, like the version.
    if (!is_file_name_safe(product_name)) return;
    start_daemon_thread("update-check", [context = context_, link = link_] { _check_worker(*context, link); });
}

void UpdateManager::_offer_update(const wxString& new_version, const wxString& changes) {
    const Context& context = *context_;
    wxWindow* window = parent ? parent->parent_window() : nullptr;
    if (!window) return;
    const std::string subscribe = site_page_url(context.site.address, "subscribe.php");
    auto* dialog = new UpdateDialog(
        window, version, new_version, changes,
        [open = context.services.open, subscribe] {
            try {
                open(wxString::FromUTF8(subscribe));
            } catch (...) {
                // A browser that cannot be opened is ignored.
            }
        },
        context.services.name_control);
    const int answer = context.services.show_offer(*dialog);
    dialog->Destroy();
    post_to_manager(link_, [](UpdateManager& manager) { manager.parent->restore_focus(); });
    if (answer != wxID_OK) return;
    if (portable) {
        try {
            context.services.open(
                wxString::FromUTF8(site_page_url(context.site.address, "kelbrooksoftware.php")));
        } catch (...) {
        }
        return;
    }
    _download_async(new_version);
}

void UpdateManager::_download_async(const wxString& new_version) {
    const Context& context = *context_;
    link_->downloading = true;
    link_->cancelled = false;
    // A download can be cancelled: one that hangs would hold the whole
    // program behind its modal dialog.
    link_->progress = context.services.dialogs->progress(
        parent->parent_window(), "Downloading update",
        "Downloading " + product_name + " " + new_version, 100,
        wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_CAN_ABORT,
        "Update download progress");
    link_->progress->on_cancel([link = link_] {
        UpdateManager* manager = link->manager;
        if (!link->downloading || !manager) return;
        link->cancelled = true;
        manager->_download_failed("The download was cancelled.");
    });
    platform::post_to_main_thread([link = link_] {
        if (link->progress) link->progress->focus();
    });
    start_daemon_thread("update-download", [context = context_, link = link_, new_version] {
        _download_worker(*context, link, new_version);
    });
}

void UpdateManager::_download_finished(const wxString& downloaded, const wxString& target) {
    const Context& context = *context_;
    link_->downloading = false;
    if (link_->progress) {
        link_->progress->update(100, "Download complete");
        link_->progress.reset();
    }
    DialogService& dialogs = *context.services.dialogs;
    wxWindow* window = parent->parent_window();
    // Verified before the user is told anything: a refused file is removed.
    std::unique_ptr<platform::CheckedInstaller> installer;
    try {
        installer = context.services.check_installer(downloaded, target, context.site.publisher);
    } catch (const std::exception& e) {
        dialogs.message_box(window, "Could not launch the installer: " + message_of(e),
                            "Update error", wxOK | wxICON_ERROR);
        parent->restore_focus();
        return;
    }
    dialogs.message_box(window, "The update is ready. The installer will now open.",
                        "Update ready", wxOK | wxICON_INFORMATION);
    try {
        // Started while the check's hold on the file lasts.
        context.services.open(installer->path());
        installer->started();
    } catch (const std::exception& e) {
        installer.reset();
        if (!parent->parent_window()) return;
        dialogs.message_box(parent->parent_window(),
                            "Could not launch the installer: " + message_of(e),
                            "Update error", wxOK | wxICON_ERROR);
        parent->restore_focus();
        return;
    }
    installer.reset();
    if (parent->parent_window()) parent->Close();
}

void UpdateManager::_download_failed(const wxString& detail) {
    link_->downloading = false;
    link_->progress.reset();
    context_->services.dialogs->message_box(parent->parent_window(),
                                            "Unable to download the update.\n\n" + detail,
                                            "Update error", wxOK | wxICON_WARNING);
    parent->restore_focus();
}

UpdateServices UpdateServices::defaults() {
    UpdateServices services;
    // The dialogs are the main window's: the application sets them.
    services.show_offer = [](UpdateDialog& dialog) { return dialog.ShowModal(); };
    services.open = [](const wxString& target) { platform::open_with_default_handler(target); };
    services.check_installer = [](const wxString& downloaded, const wxString& target,
                                  const wxString& publisher) {
        return platform::CheckedInstaller::check(downloaded, target, {publisher, wxString()});
    };
    services.env = platform::process_environment();
    services.http_available = [] { return http_client_available(); };
    services.get = [](const std::string& url, const HttpLimits& limits) {
        return http_get(wxString::FromUTF8(url), limits).body;
    };
    services.get_stream = [](const std::string& url, const HttpLimits& limits,
                             const std::function<void(std::uint64_t)>& on_start,
                             const std::function<void(std::string_view)>& on_chunk) {
        http_get_stream(
            wxString::FromUTF8(url), limits, DOWNLOAD_CHUNK_SIZE,
            [&](const HttpStreamStart& start) { on_start(start.content_length.value_or(0)); },
            on_chunk);
    };
    return services;
}

}  // namespace orvane::services
