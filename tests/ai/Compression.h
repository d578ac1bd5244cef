#pragma once

#include <QByteArray>

// Compressed reply bodies for the loopback server.
namespace orvu::test {

// `plain` packed as one gzip member.
QByteArray gzipped(const QByteArray &plain);

// A gzip stream of `mebibytes` MiB of zero bytes, about a thousandth of that size (a
// compression bomb), built without packing the whole of it.
QByteArray gzipOfZeros(int mebibytes);

} // namespace orvu::test
