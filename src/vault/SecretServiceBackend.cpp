/*
 * Reads, stores and deletes secrets in the desktop's Secret Service and turns libsecret's errors
 * into keychain status codes. Each operation connects first and then calls search, which unlocks,
 * ranks and returns the matching items. After that, read takes the first item, update and remove
 * go through all of them, and add continues only when there are none. A status other than success
 * ends the operation at that step. The backend keeps no state between calls; connection, items,
 * values and errors belong to local owners that release them on return.
 */
#include "vault/SecretServiceBackend.h"

#include <libsecret/secret.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace orvu {

namespace {

const SecretSchema &schema()
{
    // Matched by attributes only: items made by other tools with the same service and account
    // are the same items.
    static const SecretSchema instance = [] {
        SecretSchema s{};
        s.name = "com.orvu.health.Secret";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        // A null name marks the end of the attribute array.
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return instance;
}

// Gives back one reference, so an ObjectPtr must be handed a reference of its own; a borrowed
// pointer placed in one would be released once too often.
struct ObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template<typename T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;

// SecretValue is reference-counted but is not a GObject, so it needs its own unref function.
struct ValueUnref
{
    void operator()(SecretValue *value) const
    {
        if (value)
            secret_value_unref(value);
    }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct HashUnref
{
    void operator()(GHashTable *table) const
    {
        if (table)
            g_hash_table_unref(table);
    }
};
using AttributesPtr = std::unique_ptr<GHashTable, HashUnref>;

// Owns the GError a call may set. It tests false when the call reported none, and one object can
// serve several calls in turn, as in defaultCollection.
class Error
{
public:
    ~Error() { g_clear_error(&m_error); }
    GError **out()
    {
        // GLib expects a null error pointer on entry; with an earlier error still in place it
        // would warn and drop the new one.
        g_clear_error(&m_error);
        return &m_error;
    }
    explicit operator bool() const { return m_error != nullptr; }
    const GError *get() const { return m_error; }

private:
    GError *m_error = nullptr;
};

// Looks at the error's domain first and its code second, because codes are unique only within a
// domain. Null is accepted and gives internalComponent; callers with a better answer for a failure
// without an error test for that themselves.
qint32 statusOf(const GError *error)
{
    using namespace keychainstatus;
    if (!error)
        return internalComponent;
    if (error->domain == SECRET_ERROR) {
        switch (error->code) {
        case SECRET_ERROR_IS_LOCKED: return interactionNotAllowed;
        case SECRET_ERROR_NO_SUCH_OBJECT: return itemNotFound;
        case SECRET_ERROR_ALREADY_EXISTS: return duplicateItem;
        default: return internalComponent;
        }
    }
    // Has to stand before the general G_IO_ERROR test below, which would report a cancelled call
    // as notAvailable.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return userCanceled;
    if (error->domain == G_DBUS_ERROR) {
        // These codes mean that nothing answers for the service: no bus, no owner of the name, or
        // a service that could not be started. Other bus errors, such as a denied access, do not
        // show that, and give internalComponent.
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_FILE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            return notAvailable;
        default:
            return internalComponent;
        }
    }
    if (error->domain == G_IO_ERROR)
        return notAvailable; // no session bus, or the connection to it failed
    return internalComponent;
}

// The process's connection to the Secret Service, with an open session for secret transfer.
ObjectPtr<SecretService> connect(qint32 &status)
{
    Error error;
    ObjectPtr<SecretService> service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out()));
    // Both branches write `status`, so callers may pass it uninitialised. No service and no error
    // still counts as notAvailable.
    if (!service)
        status = error ? statusOf(error.get()) : keychainstatus::notAvailable;
    else
        status = keychainstatus::success;
    return service;
}

// Builds the lookup table that searches and new items share, so that an added item is found again
// by the same pair. libsecret copies the strings, and the table therefore outlives the temporary
// arrays passed in.
AttributesPtr attributesFor(const QByteArray &service, const QByteArray &account)
{
    return AttributesPtr(secret_attributes_build(&schema(), "service", service.constData(), "account",
                                                 account.constData(), nullptr));
}

// Unless `status` is success, `items` is empty. Success with no items means that nothing matched,
// which callers must tell apart from a failed search.
struct Search
{
    qint32 status = keychainstatus::success;
    std::vector<ObjectPtr<SecretItem>> items; // oldest first
};

// Every item with the service and account, in any collection, unlocked through the service's
// prompt where needed. An item that stays locked fails the whole search.
Search search(SecretService *secretService, const QString &service, const QString &account, bool loadSecrets)
{
    Search result;
    const AttributesPtr attributes = attributesFor(service.toUtf8(), account.toUtf8());
    // Without SECRET_SEARCH_ALL libsecret returns only the first match, and duplicates would stay
    // unseen by the ranking, update and remove.
    int flags = SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK;
    if (loadSecrets)
        flags |= SECRET_SEARCH_LOAD_SECRETS;
    Error error;
    GList *found = secret_service_search_sync(secretService, &schema(), attributes.get(),
                                              SecretSearchFlags(flags), nullptr, error.out());
    // The list hands over a reference to each item, which the ObjectPtr adopts; g_list_free then
    // frees only the list nodes.
    for (GList *node = found; node; node = node->next)
        result.items.emplace_back(static_cast<SecretItem *>(node->data));
    g_list_free(found);
    if (error) {
        result.status = statusOf(error.get());
        result.items.clear();
        return result;
    }
    // A refused unlock is not reported as an error: the item simply comes back still locked, so
    // each one has to be checked.
    for (const auto &item : result.items) {
        if (secret_item_get_locked(item.get())) {
            result.status = keychainstatus::interactionNotAllowed;
            result.items.clear();
            return result;
        }
    }
    // Several items with the same identity can only come from outside tools or from processes
    // racing; the oldest one is the one that was used first. Creation times count whole
    // seconds, so items made together tie, and the service lists them in no fixed order (it may
    // change when the service restarts): ties go to the smaller secret, then the smaller object
    // path, an order every process and every run of the service agrees on.
    struct Rank
    {
        guint64 created = 0;
        QByteArray secret;
        QByteArray path;
        // Compares field by field, going on only while the earlier ones are equal. Items (100,
        // "b"), (100, "a") and (90, "z") sort as (90, "z"), (100, "a"), (100, "b").
        bool operator<(const Rank &other) const
        {
            return std::tie(created, secret, path) < std::tie(other.created, other.secret, other.path);
        }
    };
    // Copies the sort keys out of an item. When its secret has not been loaded, `secret` stays
    // empty, and a tie in creation time between such items is settled by the path.
    const auto rankOf = [](SecretItem *item) {
        Rank rank{secret_item_get_created(item), {}, g_dbus_proxy_get_object_path(G_DBUS_PROXY(item))};
        if (ValuePtr value{secret_item_get_secret(item)}) {
            gsize length = 0;
            const gchar *bytes = secret_value_get(value.get(), &length);
            rank.secret = QByteArray(bytes, qsizetype(length));
        }
        return rank;
    };
    std::vector<std::pair<Rank, ObjectPtr<SecretItem>>> ranked;
    // std::move here is only a cast; ownership passes when the pair is constructed, after rankOf
    // has already read the item.
    for (auto &item : result.items)
        ranked.emplace_back(rankOf(item.get()), std::move(item));
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    result.items.clear();
    for (auto &[rank, item] : ranked) {
        // Wipes the copy of the secret made for ranking, which would otherwise stay in freed
        // memory.
        if (!rank.secret.isEmpty())
            OPENSSL_cleanse(rank.secret.data(), size_t(rank.secret.size()));
        result.items.push_back(std::move(item));
    }
    return result;
}

// The length is passed explicitly, so binary data with zero bytes is kept whole. libsecret makes
// its own copy of the bytes.
ValuePtr makeValue(const QByteArray &data, SecretContent content)
{
    const char *type = content == SecretContent::binary ? "application/octet-stream" : "text/plain";
    return ValuePtr(secret_value_new(data.constData(), gssize(data.size()), type));
}

// The default collection, created when the session has none, unlocked when it is locked.
ObjectPtr<SecretCollection> defaultCollection(SecretService *secretService, qint32 &status)
{
    Error error;
    ObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        secretService, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, error.out()));
    // The error is tested before the pointer because a null collection without an error means
    // something else: no collection has the default alias yet, and one is created under it below.
    if (error) {
        status = statusOf(error.get());
        return {};
    }
    if (!collection) {
        collection.reset(secret_collection_create_sync(secretService, "Login", SECRET_COLLECTION_DEFAULT,
                                                       SECRET_COLLECTION_CREATE_NONE, nullptr, error.out()));
        if (!collection) {
            status = error ? statusOf(error.get()) : keychainstatus::interactionNotAllowed;
            return {};
        }
    }
    if (secret_collection_get_locked(collection.get())) {
        // The list only borrows the collection, so freeing the nodes leaves the reference with the
        // ObjectPtr.
        GList *objects = g_list_append(nullptr, collection.get());
        const gint unlocked = secret_service_unlock_sync(secretService, objects, nullptr, nullptr, error.out());
        g_list_free(objects);
        if (error) {
            status = statusOf(error.get());
            return {};
        }
        // The call returns how many objects it unlocked; zero without an error means that the
        // collection stayed locked, for instance after a dismissed prompt.
        if (unlocked < 1) {
            status = keychainstatus::interactionNotAllowed;
            return {};
        }
    }
    status = keychainstatus::success;
    return collection;
}

} // namespace

// Asks search to load the secrets, both to have the value at hand and to let the ranking break
// ties by it. With duplicates the first item, the oldest, decides the result.
KeychainBackend::ReadResult SecretServiceBackend::read(const QString &service, const QString &account)
{
    ReadResult result;
    const ObjectPtr<SecretService> secretService = connect(result.status);
    if (!secretService)
        return result;
    Search found = search(secretService.get(), service, account, true);
    if (found.status != keychainstatus::success) {
        result.status = found.status;
        return result;
    }
    if (found.items.empty()) {
        result.status = keychainstatus::itemNotFound;
        return result;
    }
    SecretItem *item = found.items.front().get();
    ValuePtr value(secret_item_get_secret(item));
    // The search may return an item without its secret; this loads it singly, and here a failure
    // is reported instead of an empty value.
    if (!value) {
        Error error;
        if (!secret_item_load_secret_sync(item, nullptr, error.out())) {
            result.status = statusOf(error.get());
            return result;
        }
        value.reset(secret_item_get_secret(item));
    }
    if (value) {
        gsize length = 0;
        const gchar *bytes = secret_value_get(value.get(), &length);
        result.data = QByteArray(bytes, qsizetype(length));
    }
    return result;
}

// Writes the value to every match, so that duplicates agree and it does not matter which one a
// later read picks. The first failure ends the loop, and items before it already hold the new
// value. Nothing is created when there is no match.
qint32 SecretServiceBackend::update(const QString &service, const QString &account, const QByteArray &data,
                                    SecretContent content)
{
    qint32 status;
    const ObjectPtr<SecretService> secretService = connect(status);
    if (!secretService)
        return status;
    Search found = search(secretService.get(), service, account, false);
    if (found.status != keychainstatus::success)
        return found.status;
    if (found.items.empty())
        return keychainstatus::itemNotFound;
    const ValuePtr value = makeValue(data, content);
    for (const auto &item : found.items) {
        Error error;
        if (!secret_item_set_secret_sync(item.get(), value.get(), nullptr, error.out()))
            return statusOf(error.get());
    }
    return keychainstatus::success;
}

// Searches all collections before it touches the default one, so an existing item anywhere gives
// duplicateItem, and no collection is created or unlocked for it.
qint32 SecretServiceBackend::add(const QString &service, const QString &account, const QByteArray &data,
                                 SecretContent content, const QString &label)
{
    qint32 status;
    const ObjectPtr<SecretService> secretService = connect(status);
    if (!secretService)
        return status;
    Search found = search(secretService.get(), service, account, false);
    if (found.status != keychainstatus::success)
        return found.status;
    if (!found.items.empty())
        return keychainstatus::duplicateItem;
    const ObjectPtr<SecretCollection> collection = defaultCollection(secretService.get(), status);
    if (!collection)
        return status;
    const AttributesPtr attributes = attributesFor(service.toUtf8(), account.toUtf8());
    const ValuePtr value = makeValue(data, content);
    Error error;
    // Never replaces: an item with the same attributes that appeared meanwhile stays as it is.
    const ObjectPtr<SecretItem> item(secret_item_create_sync(collection.get(), &schema(), attributes.get(),
                                                             label.toUtf8().constData(), value.get(),
                                                             SECRET_ITEM_CREATE_NONE, nullptr, error.out()));
    if (!item)
        return error ? statusOf(error.get()) : keychainstatus::internalComponent;
    return keychainstatus::success;
}

// Deletes every match: if only the oldest went, the next read would return a younger duplicate as
// if nothing had been removed. A failure stops the loop with the earlier items already gone.
qint32 SecretServiceBackend::remove(const QString &service, const QString &account)
{
    qint32 status;
    const ObjectPtr<SecretService> secretService = connect(status);
    if (!secretService)
        return status;
    Search found = search(secretService.get(), service, account, false);
    if (found.status != keychainstatus::success)
        return found.status;
    if (found.items.empty())
        return keychainstatus::itemNotFound;
    for (const auto &item : found.items) {
        Error error;
        if (!secret_item_delete_sync(item.get(), nullptr, error.out()))
            return statusOf(error.get());
    }
    return keychainstatus::success;
}

} // namespace orvu
