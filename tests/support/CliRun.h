/*
 * Spawns the program at BM_CLI_PATH once per call to of(). A new temporary folder holds the files
 * "in", "out" and "err". The input is written to "in" before the spawn, and spawn file actions
 * open descriptors 0, 1 and 2 on those three files. After waitpid, both output files are read back
 * whole and the folder is removed.
 */
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Runs the built brindlemar program (BM_CLI_PATH) with `args`, feeding `input` on standard
// input, and collects what it printed. Output goes through files in a fresh temporary folder,
// so a large output cannot block the program on a full pipe.
struct CliRun {
    // Stays -1 when the temporary folder cannot be made or the spawn fails; out and err then stay
    // empty.
    int exitCode = -1;
    std::string out;
    std::string err;

    static CliRun of(const std::vector<std::string>& args, std::string_view input = {}) {
        CliRun run;
        std::string pattern = (std::filesystem::temp_directory_path() / "bm-cli-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            return run;
        }
        const std::filesystem::path dir = pattern;
        const std::string inPath = (dir / "in").string();
        const std::string outPath = (dir / "out").string();
        const std::string errPath = (dir / "err").string();
        std::ofstream(inPath, std::ios::binary) << input;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
        // The folder is brand new, so these files never exist beforehand and need no truncating.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
        std::vector<std::string> argvStrings{BM_CLI_PATH};
        argvStrings.insert(argvStrings.end(), args.begin(), args.end());
        // argv points into the strings of argvStrings, so that vector must outlive the spawn and
        // not be resized after this loop.
        std::vector<char*> argv;
        for (std::string& arg : argvStrings) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, BM_CLI_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            // A child killed by a signal reports 128 plus the signal number, as shells do: killed
            // by signal 9 gives 137.
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            run.out = readAll(outPath);
            run.err = readAll(errPath);
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        return run;
    }

private:
    static std::string readAll(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
};
