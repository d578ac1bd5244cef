#pragma once

#include "model/OrvuError.h"

namespace orvu {

// Why an export could not be made; message() is the sentence the user sees. Shared by the
// workbook and the trend-chart writers.
class HealthExportError : public OrvuError
{
public:
    enum class Kind { empty, workbookFailed, imageFailed };

    explicit HealthExportError(Kind kind) : m_kind(kind) {}

    Kind kind() const { return m_kind; }
    QString message() const override { return description(m_kind); }
    QString errorDescription() const { return message(); }

    static QString description(Kind kind);

    bool operator==(const HealthExportError &other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

} // namespace orvu
