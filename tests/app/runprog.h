// Runs a program to its end without a terminal: standard input from
// /dev/null or a file, standard output and error captured, in a directory of the
// test's choosing under a small clean environment.
#pragma once

#include "common/files.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testcommon {

struct ran_t {
    int status = -1; // exit status; 128 + the signal when one ended it; -1 when it could not run
    std::string out; // standard output
    std::string err; // standard error
};

struct runspec_t {
    std::vector<std::string> args;      // args[0] is the program
    std::filesystem::path dir = "/";    // its working directory
    std::string path = "/usr/bin:/bin"; // its PATH
    std::string out = "";               // a file for standard output instead of capturing it
    std::vector<std::string> env = {};  // more of its environment, NAME=VALUE
    std::string in = "/dev/null";       // the file standard input reads
};

inline ran_t runprog(const runspec_t &r)
{
    ran_t res;
    std::string tmpl = (std::filesystem::temp_directory_path() / "zavuzed-run.XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        return res;
    std::filesystem::path cap = tmpl;
    std::string outfile = r.out.empty() ? (cap / "out").string() : r.out;
    std::string errfile = (cap / "err").string();

    std::vector<std::string> env = {"PATH=" + r.path, "LANG=C.UTF-8", "HOME=/"};
    for (const char *pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *v = std::getenv(pass))
            env.push_back(std::string(pass) + "=" + v);
    // An entry of the caller's takes the place of one of the same name.
    for (const std::string &e : r.env) {
        const std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(env, [&](const std::string &have) { return have.starts_with(name); });
        env.push_back(e);
    }
    std::vector<char *> argv, envp;
    for (const auto &a : r.args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        int in = open(r.in.c_str(), O_RDONLY);
        int out = open(outfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(r.dir.c_str()) != 0)
            _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int st = 0;
    if (pid > 0 && waitpid(pid, &st, 0) == pid)
        res.status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
    if (r.out.empty())
        res.out = readfile(outfile).value_or("");
    res.err = readfile(errfile).value_or("");
    std::error_code ec;
    std::filesystem::remove_all(cap, ec);
    return res;
}

// A run's status and output, for a failure message.
inline std::string lines(const ran_t &r)
{
    return "status " + std::to_string(r.status) + "\nout:\n" + r.out + "\nerr:\n" + r.err;
}

// The program of this build with `args`, run in `dir`.
inline ran_t runzavuzed(std::vector<std::string> args, const std::filesystem::path &dir,
                        const std::string &path = "/usr/bin:/bin", std::vector<std::string> env = {})
{
    args.insert(args.begin(), ZAVUZED_BIN);
    return runprog({args, dir, path, "", std::move(env)});
}

} // namespace testcommon
