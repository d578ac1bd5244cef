#pragma once

// File permissions as an ordinary user meets them, also in a test run by root: while an object
// of this class lives, the calling thread works without the two capabilities that let root pass
// over permission bits (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH). A folder of mode 000, or a file
// of another user, then refuses root too. It stays root for everything else (the session bus
// and keyring keep answering, chmod and chown still work). Work handed to another thread keeps
// that thread's capabilities: run what must be refused on the calling thread.
namespace orvu::test {

class PermissionChecks
{
public:
    PermissionChecks();
    ~PermissionChecks();
    PermissionChecks(const PermissionChecks &) = delete;
    PermissionChecks &operator=(const PermissionChecks &) = delete;

    // Whether the process runs as root (and so can make files of another user).
    static bool runsAsRoot();

private:
    bool m_dropped = false;
};

} // namespace orvu::test
