#pragma once
// What the remover's tests share: building a PC with lumienv and looking at
// what is left of it.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace lumitra::drvpurge::testing {

// Runs lumienv in the test's environment; the test fails when it fails.
void lumienv(const std::vector<std::string>& args);

std::filesystem::path hostPath(const std::string& windowsPath);

// Every entry below the environment's C: drive, as "d path", "f path" or
// "l path" relative to the drive.
std::set<std::string> driveListing();

// Every value below HKEY_LOCAL_MACHINE, as "KEY\tNAME\tTYPE\tBYTES", except
// those below the key left out.
std::set<std::string> registryValues(const std::string& leftOut);

// Whether the model's footprint is complete as lumienv install-driver --pnp
// --manual leaves it, as the checker's probes see it: every file, its driver
// and Plug and Play keys, two modem entries, one manual entry, one INF copy.
bool footprintComplete(const std::string& modelName);
// Whether nothing of the model's footprint is left.
bool footprintGone(const std::string& modelName);

} // namespace lumitra::drvpurge::testing
