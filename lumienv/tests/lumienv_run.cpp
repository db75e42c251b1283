/*
 * Runs the built lumienv with LUMITRA_ROOT naming the environment.
 */
#include "lumienv_run.h"

LumienvResult runLumienv(const std::filesystem::path& root, const std::vector<std::string>& args) {
    return lumitra::testsupport::runToEnd("lumienv", args, {"LUMITRA_ROOT=" + root.string()});
}
