#pragma once
// What lumictl's program tests share: the terminal's installation in the
// test's environment, a terminal simulator on COM2 with its record file,
// flash file and transcript, and the built lumictl run to its end.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lumitra/sqbxdset/config_record.h"
#include "lumitra/testsupport/child_process.h"
#include "termsim_client.h"

namespace lumitra::lumictl::testing {

// Writes "Connected TA" and the model's hardware key instances with the
// port, as the terminal's installation leaves them (replacing another
// model's "Connected TA").
void installTerminal(std::string_view code, std::string_view port = "COM2");

struct Terminal {
    std::unique_ptr<termsim::Simulator> simulator;
    std::filesystem::path record;
    std::filesystem::path flash;
    std::filesystem::path transcript;

    std::string get(std::string_view key) const;
    sqbxdset::ConfigRecord storedRecord() const;
    // The command lines the terminal received, without their CR.
    std::vector<std::string> receivedLines() const;
    // Those that write the record: "AT#DNA...", "AT#DNB...", "AT#DN%..".
    std::vector<std::string> recordWrites() const;
};

// A simulator of `model` on COM2; `name` keeps its files apart from those of
// another simulator of the same test.
Terminal startTerminal(std::string_view model, std::string_view name, std::vector<std::string> extra = {});

testsupport::RunResult runLumictl(const std::vector<std::string>& arguments);

} // namespace lumitra::lumictl::testing
