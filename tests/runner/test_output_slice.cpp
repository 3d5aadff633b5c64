// Builder output through the worker and the window's slices: what each
// slice shows (text, progress) is what the full rules give for its lines.
#include "runner/output_slice.h"
#include "runner/output_reader.h"
#include "runner/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace orvane;

namespace {

// Output of several shapes: Nuitka and PyInstaller lines, percentages,
// plain lines, other scripts, CR rewrites and a bad byte.
std::string builder_output(int rounds) {
    const char* shapes[] = {
        "Nuitka-Options: Used command line options: --standalone app.py\n",
        "Nuitka-Progress: Optimizing module 'package.module_%d', 12 done, 120 todo.\n",
        "Nuitka: Generating source code for C backend compiler.\n",
        "Nuitka-Scons: Compiled %d C files using ccache.\n",
        "[%d%%] Compiling module\r[%d%%] Compiling module\r\n",
        "%d INFO: Analyzing hidden import 'encodings.cp437'\n",
        "%d INFO: Building PYZ (ZlibArchive) out.pyz\n",
        "%d INFO: Building EXE from EXE-00.toc completed successfully.\n",
        "Nuitka-Onefile: Using compression for onefile payload (%d).\n",
        "Nuitka: \xC3\x9C" "bersetze Modul %d \xE2\x80\x83%%\n",
        "\xE9\x80\xB2\xE6\x8D\x97 \xD9\xA4\xD9\xA5%%\n",
        "plain line %d with caf\xE9 bytes\n",
        "  \n",
        "NUIT\xE2\x84\xAA" "A-PROGRESS: module %d\n",
    };
    std::string text;
    char line[256];
    for (int i = 0; i < rounds; ++i) {
        for (const char* shape : shapes) {
            std::snprintf(line, sizeof line, shape, i % 101, i % 101);
            text += line;
        }
    }
    return text + "last line without end 99%";
}

// The hint the full rules give for the last line of `text` that has one
// (a step header gives its step).
std::optional<wxString> last_hint_by_the_rules(const std::string& text) {
    std::optional<wxString> last;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const size_t stop = end == std::string::npos ? text.size() : end + 1;
        const wxString line = wxString::FromUTF8(text.substr(start, stop - start));
        if (line.StartsWith("--- Step 1 of 1 ---")) {
            last = wxString("step:1:1");
        } else if (auto hint = progress_from_line(line)) {
            last = hint;
        }
        start = stop;
    }
    return last;
}

}  // namespace

TEST(OutputSlice, EachSliceShowsWhatTheRulesGive) {
#ifdef _WIN32
    GTEST_SKIP() << "the step is the POSIX cat program";
#endif
    const std::string output = builder_output(400);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("orvane-slice-" + std::to_string(::getpid()));
    std::ofstream(file, std::ios::binary) << output;

    // What the window must show in all: CR rewrites and bad bytes as the
    // reader gives them.
    std::string expected = "\n--- Step 1 of 1 ---\n";
    {
        OutputReader reader;
        auto sink = [&expected](std::string_view line) { expected.append(line); };
        reader.feed(output, sink);
        reader.finish(sink);
    }

    struct Budget {
        size_t bytes;
        size_t lines;
    };
    for (const Budget budget : {Budget{kSliceBytes, kSliceLines}, Budget{3000, 40}, Budget{1, 1}}) {
        SCOPED_TRACE(budget.bytes);
        auto shared = std::make_shared<BuildShared>();
        process_worker(shared, BuildPlan{{"cat", wxString::FromUTF8(file.string())}}, "/", std::nullopt,
                       {{"PATH", "/usr/bin:/bin"}});
        std::string shown;
        std::optional<long long> code;
        int slices = 0;
        while (!code) {
            OutputSlice slice = take_output_slice(shared->output_queue, budget.bytes, budget.lines);
            ASSERT_FALSE(slice.text.empty() && !slice.code) << "an empty slice before the end";
            ++slices;
            const std::optional<wxString> rules = last_hint_by_the_rules(slice.text);
            ASSERT_EQ(slice.progress.has_value(), rules.has_value()) << "slice " << slices;
            if (rules) {
                EXPECT_EQ(slice.progress->utf8_string(), rules->utf8_string()) << "slice " << slices;
            }
            shown += slice.text;
            code = slice.code;
            EXPECT_EQ(slice.more, !code.has_value());
        }
        EXPECT_EQ(*code, 0);
        EXPECT_TRUE(shown == expected) << "text lost, changed or reordered";
        if (budget.lines == 1) {
            EXPECT_GT(slices, 3);
        }
    }
    std::filesystem::remove(file);
}
