// A library to preload (LD_PRELOAD) into a process under test, so that chosen file-system calls
// fail as they do on other systems, or the process is killed at the moment it makes one.
//
// ORVU_SHIM_RULES holds rules separated by ";", each "CALL:MATCH:ACTION":
//   CALL    rename     rename(), renameat()             (MATCH against the new name)
//           renameat2  renameat2()                      (MATCH against the new name)
//           unlink     unlink(), unlinkat() on a file
//           rmdir      rmdir(), unlinkat() on a folder
//           open       open(), openat() and their 64-bit names
//           flock      flock()                          (MATCH against the file's path)
//   MATCH   a piece of the full path the call names (relative names are taken from the folder
//           the call starts from); empty matches every path
//   ACTION  kill       the process kills itself (SIGKILL) before the call is made
//           E…         the call fails with that error: EINVAL, ENOSYS, EPERM, EACCES, EBUSY,
//                      ENOLCK, EOPNOTSUPP, EIO, EXDEV, EROFS
// The variable is read at every call, so a test may change it while its process runs. Nothing
// else is touched: every other call, and every call no rule matches, goes to the C library.
//
// Written without the C++ library, so that it can be preloaded into any of the project's programs.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ErrorName
{
    const char *name;
    int value;
};

const ErrorName errorNames[] = {
    {"EINVAL", EINVAL}, {"ENOSYS", ENOSYS},         {"EPERM", EPERM}, {"EACCES", EACCES},
    {"EBUSY", EBUSY},   {"ENOLCK", ENOLCK},         {"EIO", EIO},     {"EXDEV", EXDEV},
    {"EROFS", EROFS},   {"EOPNOTSUPP", EOPNOTSUPP},
};

// The full path `path` names from the folder `dirfd` (AT_FDCWD: the working folder).
void fullPath(int dirfd, const char *path, char *out, size_t size)
{
    out[0] = '\0';
    if (!path)
        return;
    if (path[0] == '/' || dirfd == AT_FDCWD) {
        if (path[0] != '/' && getcwd(out, size)) {
            strncat(out, "/", size - strlen(out) - 1);
            strncat(out, path, size - strlen(out) - 1);
        } else {
            strncpy(out, path, size - 1);
            out[size - 1] = '\0';
        }
        return;
    }
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    const ssize_t length = readlink(link, out, size - 1);
    if (length < 0) {
        strncpy(out, path, size - 1);
        out[size - 1] = '\0';
        return;
    }
    out[length] = '\0';
    strncat(out, "/", size - strlen(out) - 1);
    strncat(out, path, size - strlen(out) - 1);
}

// 0 when no rule for `call` matches `path`; otherwise the error to fail with (-1: kill).
int ruleFor(const char *call, const char *path)
{
    const char *rules = getenv("ORVU_SHIM_RULES");
    if (!rules || !*rules)
        return 0;
    char copy[4096];
    strncpy(copy, rules, sizeof copy - 1);
    copy[sizeof copy - 1] = '\0';
    char *save = nullptr;
    for (char *rule = strtok_r(copy, ";", &save); rule; rule = strtok_r(nullptr, ";", &save)) {
        char *first = strchr(rule, ':');
        if (!first)
            continue;
        char *second = strchr(first + 1, ':');
        if (!second)
            continue;
        *first = '\0';
        *second = '\0';
        const char *match = first + 1;
        const char *action = second + 1;
        if (strcmp(rule, call) != 0 || (*match && (!path || !strstr(path, match))))
            continue;
        if (strcmp(action, "kill") == 0)
            return -1;
        for (const ErrorName &error : errorNames)
            if (strcmp(action, error.name) == 0)
                return error.value;
    }
    return 0;
}

// Applies a matching rule: true when the call is to fail (errno set).
bool intercepted(const char *call, int dirfd, const char *path)
{
    char full[4096];
    fullPath(dirfd, path, full, sizeof full);
    const int outcome = ruleFor(call, full);
    if (outcome == 0)
        return false;
    if (outcome < 0)
        kill(getpid(), SIGKILL);
    errno = outcome;
    return true;
}

template<typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int openWith(const char *name, int dirfd, const char *path, int flags, mode_t mode)
{
    if (intercepted("open", dirfd, path))
        return -1;
    if (dirfd == AT_FDCWD && (strcmp(name, "open") == 0 || strcmp(name, "open64") == 0))
        return next<int (*)(const char *, int, ...)>(name)(path, flags, mode);
    return next<int (*)(int, const char *, int, ...)>(name)(dirfd, path, flags, mode);
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

} // namespace

extern "C" {

int rename(const char *from, const char *to)
{
    if (intercepted("rename", AT_FDCWD, to))
        return -1;
    return next<int (*)(const char *, const char *)>("rename")(from, to);
}

int renameat(int fromFd, const char *from, int toFd, const char *to)
{
    if (intercepted("rename", toFd, to))
        return -1;
    return next<int (*)(int, const char *, int, const char *)>("renameat")(fromFd, from, toFd, to);
}

int renameat2(int fromFd, const char *from, int toFd, const char *to, unsigned int flags)
{
    if (intercepted("renameat2", toFd, to))
        return -1;
    return next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2")(fromFd, from, toFd, to,
                                                                                          flags);
}

int unlink(const char *path)
{
    if (intercepted("unlink", AT_FDCWD, path))
        return -1;
    return next<int (*)(const char *)>("unlink")(path);
}

int rmdir(const char *path)
{
    if (intercepted("rmdir", AT_FDCWD, path))
        return -1;
    return next<int (*)(const char *)>("rmdir")(path);
}

int unlinkat(int dirfd, const char *path, int flags)
{
    if (intercepted((flags & AT_REMOVEDIR) ? "rmdir" : "unlink", dirfd, path))
        return -1;
    return next<int (*)(int, const char *, int)>("unlinkat")(dirfd, path, flags);
}

int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openWith("open", AT_FDCWD, path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openWith("open64", AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openWith("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openWith("openat64", dirfd, path, flags, mode);
}

int flock(int fd, int operation)
{
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    path[length < 0 ? 0 : length] = '\0';
    if (intercepted("flock", AT_FDCWD, path))
        return -1;
    return next<int (*)(int, int)>("flock")(fd, operation);
}

} // extern "C"
