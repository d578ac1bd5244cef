// The coach chat.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

void AppModel::sendChat(const QString &)
{
}

void AppModel::cancelChat()
{
}

void AppModel::clearChat()
{
}

QString AppModel::chatContextLabel() const
{
    return QString();
}

std::optional<QString> AppModel::verifiedChatContext() const
{
    return std::nullopt;
}

} // namespace orvu::app
