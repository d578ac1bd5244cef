/*
 * Clears two capability bits from the calling thread's effective set and, if that worked, raises
 * them again on destruction.
 */
#include "PermissionChecks.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvu::test {

namespace {

// Bits 1 and 2, so both lie in data[0], the low 32 capabilities.
constexpr unsigned overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool setEffective(bool withOverrides)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // Dropping leaves the permitted set alone, so the bits can be raised again; capset refuses
    // effective bits outside it.
    if (withOverrides)
        data[0].effective |= overrides & data[0].permitted;
    else
        data[0].effective &= ~overrides;
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

PermissionChecks::PermissionChecks()
{
    m_dropped = runsAsRoot() && setEffective(false);
}

PermissionChecks::~PermissionChecks()
{
    if (m_dropped)
        setEffective(true);
}

bool PermissionChecks::runsAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace orvu::test
