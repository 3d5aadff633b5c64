// Child processes on Windows: CreateProcessW with a command line made by the
// C runtime quoting rules, no console window, standard input from NUL and
// the output through anonymous pipes. Every child starts inside a job object
// of its own, which its descendants join. A tree is ended by taskkill, which
// follows the parent links that the system keeps, and then by the job, which
// also holds the descendants whose parent has already gone. The job ends
// what it holds when its last handle closes, so that no tree outlives the
// program, even one that is killed.
#include "platform/process.h"
#include "base/convert.h"
#include "platform/process_text.h"
#include "text/command_line.h"
#include "base/windows_headers.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace orvane::platform {

namespace {

// The system's description of an error code, as UTF-8.
std::string describe(DWORD error) { return windows_error_text(error).utf8_string(); }

[[noreturn]] void start_failed(DWORD error) { throw ProcessStartError(describe(error)); }

DWORD milliseconds_for_wait(std::chrono::milliseconds limit) {
    const long long ms = limit.count();
    if (ms <= 0) return 0;
    if (ms >= static_cast<long long>(INFINITE)) return INFINITE - 1;
    return static_cast<DWORD>(ms);
}

// A handle closed when it goes out of scope.
struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    void reset() {
        if (h) ::CloseHandle(h);
        h = nullptr;
    }
    HANDLE release() {
        HANDLE handle = h;
        h = nullptr;
        return handle;
    }
};

// A pipe whose write end (only) the child inherits.
void make_output_pipe(Handle& read_end, Handle& write_end) {
    HANDLE r = nullptr;
    HANDLE w = nullptr;
    if (!::CreatePipe(&r, &w, nullptr, 0)) start_failed(::GetLastError());
    read_end.h = r;
    write_end.h = w;
    if (!::SetHandleInformation(w, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
        start_failed(::GetLastError());
}

void open_null(Handle& handle, DWORD access) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    handle.h = ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_EXISTING, 0, nullptr);
    if (handle.h == INVALID_HANDLE_VALUE) {
        handle.h = nullptr;
        start_failed(::GetLastError());
    }
}

// The environment block: "name=value\0" entries sorted by name without regard
// to letter case (as the system keeps its own), then one more "\0".
std::wstring environment_block(const std::vector<std::pair<wxString, wxString>>& variables) {
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    for (const auto& [name, value] : variables)
        entries.emplace_back(name.ToStdWstring(), value.ToStdWstring());
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return ::CompareStringOrdinal(a.first.c_str(), static_cast<int>(a.first.size()),
                                      b.first.c_str(), static_cast<int>(b.first.size()),
                                      TRUE) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const auto& [name, value] : entries) {
        block += name;
        block += L'=';
        block += value;
        block += L'\0';
    }
    if (block.empty()) block += L'\0';  // an empty block still needs two
    block += L'\0';
    return block;
}

// Starts taskkill for the tree rooted at `pid`, from the system folder.
std::unique_ptr<ChildProcess> start_taskkill(DWORD pid);

// The number of processes in `job` that still run (1 when the system cannot
// tell: the job is then kept).
DWORD active_processes(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                     nullptr))
        return 1;
    return info.ActiveProcesses;
}

// Takes over the job of a child that is gone. Closing the job's last handle
// ends what it still holds; what a step left running (a daemon, a compiler
// server) runs on while the program runs, as on other systems, and ends
// with the program. Jobs found empty are closed.
void keep_job(HANDLE job) {
    static std::mutex mutex;
    static auto* kept = new std::vector<HANDLE>;  // never destroyed: used up to the end
    std::lock_guard lock(mutex);
    std::erase_if(*kept, [](HANDLE kept_job) {
        if (active_processes(kept_job) > 0) return false;
        ::CloseHandle(kept_job);
        return true;
    });
    if (!job) return;
    if (active_processes(job) > 0) {
        kept->push_back(job);
    } else {
        ::CloseHandle(job);
    }
}

class WinChild final : public ChildProcess {
public:
    WinChild(HANDLE process, DWORD pid, HANDLE job, HANDLE out, HANDLE err)
        : process_(process), pid_(pid), job_(job), out_(out), err_(err) {}

    ~WinChild() override {
        out_.reset();
        err_.reset();
        // A child nobody waited for would run on unowned: end it.
        if (running()) {
            try {
                end_tree();
            } catch (...) {
            }
        }
        // A stop that was started and never finished: its taskkill ends on
        // its own.
        if (taskkill_) taskkill_->wait();
        keep_job(job_.release());
    }

    long pid() const override { return static_cast<long>(pid_); }

    size_t read(char* buffer, size_t size) override {
        if (!out_.h) return 0;
        while (true) {
            DWORD got = 0;
            const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
            if (::ReadFile(out_.h, buffer, want, &got, nullptr)) {
                if (got > 0 || want == 0) return got;
                continue;  // a write of nothing: not the end
            }
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_OPERATION_ABORTED) return 0;
            throw std::system_error(static_cast<int>(error), std::system_category(), "ReadFile");
        }
    }

    std::optional<size_t> read_for(char* buffer, size_t size,
                                   std::chrono::milliseconds limit) override {
        if (!out_.h) return 0;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            DWORD available = 0;
            if (!::PeekNamedPipe(out_.h, nullptr, 0, nullptr, &available, nullptr)) {
                const DWORD error = ::GetLastError();
                if (error == ERROR_BROKEN_PIPE) return 0;
                throw std::system_error(static_cast<int>(error), std::system_category(), "PeekNamedPipe");
            }
            if (available > 0) return read(buffer, std::min<size_t>(size, available));
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            ::Sleep(5);
        }
    }

    void close_output() override { out_.reset(); }

    ExitCode wait() override {
        ::WaitForSingleObject(process_.h, INFINITE);
        return exit_code();
    }

    std::optional<ExitCode> wait_for(std::chrono::milliseconds limit) override {
        if (::WaitForSingleObject(process_.h, milliseconds_for_wait(limit)) != WAIT_OBJECT_0)
            return std::nullopt;
        return exit_code();
    }

    // Safe from any thread while another reads or waits: taskkill needs only
    // the process id, and the handles stay open until this object goes.
    // Waits for the taskkill that request_end started, or starts one, then
    // ends what is left through the job. Throws ProcessStartError when the
    // child is still running afterwards.
    void end_tree() override {
        std::string failure;
        try {
            request_end();
        } catch (const ProcessStartError& taskkill_failure) {
            failure = taskkill_failure.what();
        }
        std::unique_ptr<ChildProcess> taskkill;
        {
            std::lock_guard lock(stop_mutex_);
            taskkill.swap(taskkill_);
        }
        // taskkill always ends on its own.
        if (taskkill && taskkill->wait() != 0 && failure.empty()) failure = "taskkill failed";
        // Also after a taskkill that did its work: the job still holds a
        // grandchild whose parent had already ended, which taskkill cannot
        // find by its parent links.
        if (job_.h && !::TerminateJobObject(job_.h, 1) && failure.empty())
            failure = describe(::GetLastError());
        if (running() && !::TerminateProcess(process_.h, 1)) {
            const DWORD error = ::GetLastError();
            if (failure.empty()) failure = describe(error);
        }
        // Termination completes asynchronously; a process that is ending
        // goes within moments, one that survived all of the above does not.
        if (::WaitForSingleObject(process_.h, 10000) != WAIT_OBJECT_0)
            throw ProcessStartError(failure.empty() ? describe(::GetLastError()) : failure);
    }

    // Starts taskkill and returns at once (the window's thread must not
    // wait for it); end_tree, on the worker, waits for it and finishes the
    // job. One taskkill per child, however often a stop is asked for. When
    // taskkill cannot be started, the job ends the tree at once; only
    // without a job does the stop fail.
    void request_end() override {
        std::lock_guard lock(stop_mutex_);
        if (stop_started_ || !running()) return;
        stop_started_ = true;
        try {
            taskkill_ = start_taskkill(pid_);
        } catch (const ProcessStartError&) {
            if (job_.h && ::TerminateJobObject(job_.h, 1)) return;
            throw;
        }
    }

    HANDLE process_handle() const { return process_.h; }
    HANDLE output_handle() const { return out_.h; }
    HANDLE error_handle() const { return err_.h; }

private:
    bool running() const { return ::WaitForSingleObject(process_.h, 0) == WAIT_TIMEOUT; }

    ExitCode exit_code() {
        DWORD code = 0;
        if (!::GetExitCodeProcess(process_.h, &code)) return 1;
        return code;
    }

    Handle process_;
    DWORD pid_;
    Handle job_;  // none where the system refused one
    Handle out_;
    Handle err_;
    std::mutex stop_mutex_;
    bool stop_started_ = false;                // a taskkill has been started (or tried)
    std::unique_ptr<ChildProcess> taskkill_;  // the one not yet waited for
};

std::unique_ptr<WinChild> start_child(const ProcessOptions& options) {
    if (options.args.empty()) throw ProcessStartError("No program to run");
    const std::wstring command = text::windows_command_line(options.args).ToStdWstring();
    // Longer than CreateProcessW takes: refused here in words that say so,
    // whatever a given system would make of it, rather than started cut short.
    if (command.size() > text::WINDOWS_COMMAND_LINE_LIMIT)
        throw ProcessStartError("The command line is " + std::to_string(command.size()) +
                                " characters long; Windows takes at most " +
                                std::to_string(text::WINDOWS_COMMAND_LINE_LIMIT) + ".");

    Handle null_in, out_read, out_write, err_read, err_write, null_out;
    open_null(null_in, GENERIC_READ);
    switch (options.output) {
        case ProcessOptions::Output::merged:
            make_output_pipe(out_read, out_write);
            break;
        case ProcessOptions::Output::separate:
            make_output_pipe(out_read, out_write);
            make_output_pipe(err_read, err_write);
            break;
        case ProcessOptions::Output::discard:
            open_null(null_out, GENERIC_WRITE);
            break;
    }
    const HANDLE child_out = null_out.h ? null_out.h : out_write.h;
    const HANDLE child_err = err_write.h ? err_write.h : child_out;

    // Only these handles reach the child, even when another thread starts a
    // process with inheritable handles of its own at the same moment.
    std::vector<HANDLE> inherited{null_in.h, child_out};
    if (child_err != child_out) inherited.push_back(child_err);

    SIZE_T list_size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<unsigned char> list_storage(list_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &list_size))
        start_failed(::GetLastError());
    struct ListGuard {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~ListGuard() { ::DeleteProcThreadAttributeList(list); }
    } list_guard{attributes};
    if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                     inherited.data(), inherited.size() * sizeof(HANDLE), nullptr,
                                     nullptr))
        start_failed(::GetLastError());

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = null_in.h;
    startup.StartupInfo.hStdOutput = child_out;
    startup.StartupInfo.hStdError = child_err;
    startup.lpAttributeList = attributes;

    std::vector<wchar_t> command_buffer(command.begin(), command.end());
    command_buffer.push_back(L'\0');  // CreateProcessW may write into it

    std::wstring environment;
    if (options.environment) environment = environment_block(*options.environment);
    const std::wstring cwd = options.cwd.ToStdWstring();

    // Started suspended, so that it is in the job before it can start
    // anything of its own; its descendants then join the job by themselves.
    PROCESS_INFORMATION info{};
    const BOOL started = ::CreateProcessW(
        nullptr, command_buffer.data(), nullptr, nullptr, TRUE,
        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT |
            CREATE_SUSPENDED,
        options.environment ? environment.data() : nullptr, cwd.empty() ? nullptr : cwd.c_str(),
        &startup.StartupInfo, &info);
    if (!started) start_failed(::GetLastError());
    Handle process(info.hProcess);
    Handle thread(info.hThread);
    // Without a job (a system that refuses nested jobs) the child still
    // runs; taskkill alone then ends its tree.
    // The job's handle is not inheritable, so no child can keep it open
    // once the program is gone.
    Handle job(::CreateJobObjectW(nullptr, nullptr));
    if (job.h) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!::SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits,
                                       sizeof limits) ||
            !::AssignProcessToJobObject(job.h, process.h))
            job.reset();
    }
    if (::ResumeThread(thread.h) == static_cast<DWORD>(-1)) {
        const DWORD error = ::GetLastError();
        ::TerminateProcess(process.h, 1);
        start_failed(error);
    }
    return std::make_unique<WinChild>(process.release(), info.dwProcessId, job.release(),
                                      out_read.release(), err_read.release());
}

// Reads one pipe whole on a thread of its own (so that neither stream can
// fill up and stall the child while the other is read).
struct PipeReader {
    HANDLE pipe = nullptr;
    std::string data;
    Handle thread;

    static DWORD WINAPI run(void* self) {
        auto* reader = static_cast<PipeReader*>(self);
        char buffer[65536];
        DWORD got = 0;
        while (::ReadFile(reader->pipe, buffer, sizeof buffer, &got, nullptr))
            reader->data.append(buffer, got);
        return 0;
    }

    void start() {
        thread.h = ::CreateThread(nullptr, 0, &PipeReader::run, this, 0, nullptr);
        if (!thread.h)
            throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                    "CreateThread");
    }

    // Ends a read that would never end (a process outside the tree still
    // holds the pipe) and waits for the thread.
    void stop() {
        if (!thread.h) return;
        while (::WaitForSingleObject(thread.h, 10) == WAIT_TIMEOUT) ::CancelSynchronousIo(thread.h);
        thread.reset();
    }
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const ProcessOptions& options) {
    return start_child(options);
}

CapturedRun run_captured(const ProcessOptions& options, std::chrono::milliseconds limit) {
    ProcessOptions separate = options;
    separate.output = ProcessOptions::Output::separate;
    auto child = start_child(separate);
    const ULONGLONG deadline = ::GetTickCount64() + milliseconds_for_wait(limit);

    PipeReader out;
    PipeReader err;
    out.pipe = child->output_handle();
    err.pipe = child->error_handle();
    struct Stopper {
        WinChild& child;
        PipeReader& out;
        PipeReader& err;
        ~Stopper() {
            // On any way out: no thread may outlive the buffers it fills.
            if (out.thread.h || err.thread.h) {
                try {
                    child.end_tree();
                } catch (const ProcessStartError&) {
                    // stop() below still ends the reads.
                }
            }
            out.stop();
            err.stop();
        }
    } stopper{*child, out, err};
    out.start();
    err.start();

    auto timed_out = [&] {
        try {
            child->end_tree();
        } catch (const ProcessStartError&) {
            // The time-out is what the caller hears about.
        }
        out.stop();
        err.stop();
        throw ProcessTimeout(timeout_description(options.args, limit));
    };
    auto left = [&]() -> DWORD {
        const ULONGLONG now = ::GetTickCount64();
        return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    };

    auto check = [&](DWORD result, const char* what) {
        if (result == WAIT_TIMEOUT) timed_out();
        if (result == WAIT_FAILED)
            throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                    what);
    };
    check(::WaitForSingleObject(child->process_handle(), left()), "WaitForSingleObject");
    // The output ends once every process that holds the pipes has gone.
    HANDLE threads[2] = {out.thread.h, err.thread.h};
    check(::WaitForMultipleObjects(2, threads, TRUE, left()), "WaitForMultipleObjects");
    out.stop();
    err.stop();

    CapturedRun run;
    run.exit_code = child->wait();
    run.standard_output = std::move(out.data);
    run.standard_error = std::move(err.data);
    return run;
}

namespace {

// The full path of a program of the system's own folder: never a copy of
// the same name that the search for a bare name would find first (the
// program's folder, the current folder, the user's project).
wxString system_program(const wchar_t* name) {
    const UINT size = ::GetSystemDirectoryW(nullptr, 0);
    if (size == 0) start_failed(::GetLastError());
    std::wstring folder(size, L'\0');
    const UINT length = ::GetSystemDirectoryW(folder.data(), size);
    if (length == 0 || length >= size) start_failed(length == 0 ? ::GetLastError() : ERROR_INSUFFICIENT_BUFFER);
    folder.resize(length);
    if (folder.back() != L'\\') folder += L'\\';
    return wxString(folder + name);
}

std::unique_ptr<ChildProcess> start_taskkill(DWORD pid) {
    ProcessOptions taskkill;
    taskkill.args = {system_program(L"taskkill.exe"), "/PID", wxString::Format("%lu", pid), "/T",
                     "/F"};
    taskkill.output = ProcessOptions::Output::discard;
    return start_child(taskkill);
}

}  // namespace

void end_process_tree(long pid) {
    // taskkill always ends on its own.
    if (pid > 0) start_taskkill(static_cast<DWORD>(pid))->wait();
}

}  // namespace orvane::platform
