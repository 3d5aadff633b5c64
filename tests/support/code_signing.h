// A code-signing kit made by the test: a test root CA, a publisher
// certificate and one of another publisher (both issued by that CA), and a
// small Windows executable built with MinGW, signed with osslsigncode.
// Everything is made with the real tools, from argument lists.
#pragma once

#include "platform/process.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace orvane::test {

class SigningKit {
public:
    std::filesystem::path dir;
    std::filesystem::path ca_cert;       // the trusted root, PEM
    std::filesystem::path unsigned_exe;  // a tiny valid PE program

    // Makes the kit in `dir` with `publisher` as the good signer's common
    // name. Nothing (and `why_not` set) when a tool is missing or fails.
    static std::optional<SigningKit> make(const std::filesystem::path& dir,
                                          const std::string& publisher, std::string& why_not) {
        namespace fs = std::filesystem;
        SigningKit kit;
        kit.dir = dir;
        fs::create_directories(dir);
        kit.ca_cert = dir / "ca.crt";
        kit.unsigned_exe = dir / "program.exe";
        const fs::path ext = dir / "codesign.cnf";
        std::ofstream(ext) << "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                              "extendedKeyUsage=codeSigning\n";
        std::ofstream(dir / "program.c") << "int main(void) { return 0; }\n";
        const auto p = [](const fs::path& path) { return wxString::FromUTF8(path.string()); };
        const bool ok =
            kit.run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                     p(dir / "ca.key"), "-out", p(kit.ca_cert), "-days", "30", "-subj",
                     "/CN=Orvane Test Root", "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                    why_not) &&
            kit.issue("good", publisher, ext, why_not) &&
            kit.issue("other", "Someone Else", ext, why_not) &&
            kit.run({"x86_64-w64-mingw32-gcc", "-O0", "-s", "-o", p(kit.unsigned_exe),
                     p(dir / "program.c")},
                    why_not);
        if (!ok) return std::nullopt;
        return kit;
    }

    // Signs `in` into `out` as the good publisher or the other one.
    bool sign(const std::filesystem::path& in, const std::filesystem::path& out, bool good,
              std::string& why_not) const {
        const std::string who = good ? "good" : "other";
        std::filesystem::remove(out);
        return run({"osslsigncode", "sign", "-certs",
                    wxString::FromUTF8((dir / (who + ".crt")).string()), "-key",
                    wxString::FromUTF8((dir / (who + ".key")).string()), "-n", "Orvane", "-in",
                    wxString::FromUTF8(in.string()), "-out", wxString::FromUTF8(out.string())},
                   why_not);
    }

private:
    bool issue(const std::string& who, const std::string& name,
               const std::filesystem::path& ext, std::string& why_not) const {
        const auto p = [&](const std::string& suffix) {
            return wxString::FromUTF8((dir / (who + suffix)).string());
        };
        return run({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", p(".key"),
                    "-out", p(".csr"), "-subj", wxString::FromUTF8("/O=Test/CN=" + name)},
                   why_not) &&
               run({"openssl", "x509", "-req", "-in", p(".csr"), "-CA",
                    wxString::FromUTF8(ca_cert.string()), "-CAkey",
                    wxString::FromUTF8((dir / "ca.key").string()), "-CAcreateserial", "-out",
                    p(".crt"), "-days", "30", "-extfile", wxString::FromUTF8(ext.string())},
                   why_not);
    }

    static bool run(std::vector<wxString> args, std::string& why_not) {
        platform::ProcessOptions options;
        options.args = std::move(args);
        options.output = platform::ProcessOptions::Output::separate;
        try {
            const auto result = platform::run_captured(options, std::chrono::seconds(60));
            if (result.exit_code == 0) return true;
            why_not = options.args[0].utf8_string() + " failed: " + result.standard_error;
        } catch (const std::exception& e) {
            why_not = options.args[0].utf8_string() + " cannot run: " + e.what();
        }
        return false;
    }
};

}  // namespace orvane::test
