#include "store/passwordhash.h"

#include <sodium.h>

namespace passwordhash
{

namespace
{
bool ready()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}
const char HashPrefix[] = "$argon2";
} // namespace

Result<QString> hash(const QString &password)
{
    const QByteArray plain = password.trimmed().toUtf8();
    if (plain.isEmpty())
        return QStringLiteral("");
    const QString failed = QStringLiteral("密码加密失败（%1），密码没有保存。请关闭一些程序后再试。");
    if (!ready())
        return Status::failure(failed.arg(QStringLiteral("加密库不能初始化")));
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.constData(), static_cast<unsigned long long>(plain.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return Status::failure(failed.arg(QStringLiteral("内存不足")));
    return QString::fromLatin1(out);
}

bool matches(const QString &stored, const QString &typed)
{
    const QString want = stored.trimmed();
    // Only an empty box opens an account without a password: blanks are a typed password.
    if (want.isEmpty())
        return typed.isEmpty();
    const QString given = typed.trimmed();
    if (!want.startsWith(QLatin1String(HashPrefix))) {
        // An account copied in from an older file may still hold its password in clear.
        return want == given;
    }
    if (!ready())
        return false;
    const QByteArray h = want.toLatin1();
    const QByteArray p = given.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), p.constData(),
                                    static_cast<unsigned long long>(p.size())) == 0;
}

} // namespace passwordhash
