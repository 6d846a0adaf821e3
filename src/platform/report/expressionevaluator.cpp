/*
 * Parses and evaluates the bracketed expressions of report text objects. A recursive-descent
 * Parser turns one expression string into a tree of Node values. eval() walks that tree against an
 * ExpressionScope, which supplies datasets, registered functions, the row being printed and the
 * page counters. Every parse or evaluation error is thrown as a Failure and caught only in
 * evaluate(), which turns it into a failed Result. expand() finds each [expression] in a text,
 * evaluates it through evaluate() and formats the value with DisplayFormat.
 */
#include "platform/report/expressionevaluator.h"

#include "platform/report/displayformat.h"

#include <QSet>
#include <vector>

namespace
{

// Carries a user-facing message out of any depth of parsing or evaluation; evaluate() is the only
// place it is caught.
struct Failure {
    QString text;
};

[[noreturn]] void fail(const QString &text)
{
    throw Failure{text};
}

// Which fields matter depends on kind: Constant uses value, Field uses dataset and name, Count
// uses dataset, Call and Sum use name and args (value keeps the name as written, for messages),
// Special uses name, Negate one arg, Binary op and two args.
struct Node {
    enum class Kind { Constant, Field, Call, Sum, Count, Special, Negate, Binary };
    Kind kind = Kind::Constant;
    QVariant value;
    QString dataset; // lower case
    QString name;    // field, function or special name
    QChar op;
    std::vector<Node> args;
};

class Parser
{
public:
    explicit Parser(const QString &source) : m_source(source) {}

    // Parses the whole source as one expression; anything other than spaces left after it is an
    // error, so "1 2" fails at "2".
    Node parse()
    {
        Node n = expression();
        skipSpace();
        if (m_pos < m_source.size())
            fail(QStringLiteral("多余的内容“%1”").arg(m_source.mid(m_pos)));
        return n;
    }

private:
    void skipSpace()
    {
        while (m_pos < m_source.size() && m_source.at(m_pos).isSpace())
            ++m_pos;
    }

    // Skips spaces before checking, so callers need not, and consumes the character only on a
    // match.
    bool accept(QChar c)
    {
        skipSpace();
        if (m_pos < m_source.size() && m_source.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    void expect(QChar c)
    {
        if (!accept(c))
            fail(m_pos < m_source.size() ? QStringLiteral("此处应为“%1”：%2").arg(c).arg(m_source.mid(m_pos))
                                         : QStringLiteral("缺少“%1”").arg(c));
    }

    // '#' counts as a name character so that Page#, TotalPages# and Line# read as single names.
    static bool nameChar(QChar c)
    {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#');
    }

    QString identifier()
    {
        skipSpace();
        const int start = m_pos;
        while (m_pos < m_source.size() && nameChar(m_source.at(m_pos)))
            ++m_pos;
        return m_source.mid(start, m_pos - start);
    }

    // Returns the text up to the closing quote, so 'it''s' gives it's; reaching the end of the
    // source without a closing quote fails.
    QString quoted(QChar quote)
    {
        // The opening quote is consumed; a doubled quote stands for itself.
        QString out;
        while (m_pos < m_source.size()) {
            const QChar c = m_source.at(m_pos++);
            if (c == quote) {
                if (m_pos < m_source.size() && m_source.at(m_pos) == quote) {
                    out += quote;
                    ++m_pos;
                    continue;
                }
                return out;
            }
            out += c;
        }
        fail(QStringLiteral("引号没有结束"));
    }

    // Sums and differences of terms, folded to the left, so "1-2-3" is (1-2)-3 = -4; term() binds
    // * and / tighter, so "1+2*3" is 7.
    Node expression()
    {
        Node left = term();
        for (;;) {
            if (accept(QLatin1Char('+')))
                left = binary(QLatin1Char('+'), std::move(left), term());
            else if (accept(QLatin1Char('-')))
                left = binary(QLatin1Char('-'), std::move(left), term());
            else
                return left;
        }
    }

    Node term()
    {
        Node left = factor();
        for (;;) {
            if (accept(QLatin1Char('*')))
                left = binary(QLatin1Char('*'), std::move(left), factor());
            else if (accept(QLatin1Char('/')))
                left = binary(QLatin1Char('/'), std::move(left), factor());
            else
                return left;
        }
    }

    static Node binary(QChar op, Node a, Node b)
    {
        Node n;
        n.kind = Node::Kind::Binary;
        n.op = op;
        n.args.push_back(std::move(a));
        n.args.push_back(std::move(b));
        return n;
    }

    // The first non-space character chooses the form. A minus negates the following factor only,
    // so "-2*3" is (-2)*3. "(" opens a nested expression, a quote starts text, a digit or "."
    // starts a number, and "<" starts a bracketed field. Otherwise a name followed by "." is a
    // field, a name followed by "(" is a call, and a bare name must be one of the specials.
    Node factor()
    {
        skipSpace();
        if (m_pos >= m_source.size())
            fail(QStringLiteral("表达式不完整"));
        // c is read before accept() below; skipSpace() above has already passed any spaces, so c
        // is the character accept() tests.
        const QChar c = m_source.at(m_pos);
        if (accept(QLatin1Char('-'))) {
            Node n;
            n.kind = Node::Kind::Negate;
            n.args.push_back(factor());
            return n;
        }
        if (accept(QLatin1Char('('))) {
            Node n = expression();
            expect(QLatin1Char(')'));
            return n;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++m_pos;
            Node n;
            n.value = quoted(c);
            return n;
        }
        if (c.isDigit() || c == QLatin1Char('.'))
            return number();
        if (accept(QLatin1Char('<'))) {
            Node n = field(identifier());
            expect(QLatin1Char('>'));
            return n;
        }
        const QString name = identifier();
        if (name.isEmpty())
            fail(QStringLiteral("无法理解“%1”").arg(m_source.mid(m_pos)));
        skipSpace();
        if (m_pos < m_source.size() && m_source.at(m_pos) == QLatin1Char('.'))
            return field(name);
        if (accept(QLatin1Char('(')))
            return call(name);
        Node n;
        n.kind = Node::Kind::Special;
        n.name = name.toLower();
        // Compared after lower-casing, so "PAGE#" and "Date" are accepted.
        static const QSet<QString> specials = {QStringLiteral("page#"), QStringLiteral("totalpages#"),
                                               QStringLiteral("line#"), QStringLiteral("date")};
        if (!specials.contains(n.name))
            fail(QStringLiteral("未知的名称“%1”").arg(name));
        return n;
    }

    Node number()
    {
        const int start = m_pos;
        while (m_pos < m_source.size() &&
               (m_source.at(m_pos).isDigit() || m_source.at(m_pos) == QLatin1Char('.')))
            ++m_pos;
        bool ok = false;
        const double v = m_source.mid(start, m_pos - start).toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("“%1”不是数字").arg(m_source.mid(start, m_pos - start)));
        Node n;
        n.value = v;
        return n;
    }

    // dataset is the name already read. A double-quoted field name may hold any characters, while
    // an unquoted one stops at the first non-name character. The dataset is lower-cased to match
    // the scope's keys; the field name keeps its spelling.
    Node field(const QString &dataset)
    {
        if (dataset.isEmpty())
            fail(QStringLiteral("缺少数据集名称"));
        expect(QLatin1Char('.'));
        skipSpace();
        QString name;
        if (m_pos < m_source.size() && m_source.at(m_pos) == QLatin1Char('"')) {
            ++m_pos;
            name = quoted(QLatin1Char('"'));
        } else {
            name = identifier();
        }
        if (name.isEmpty())
            fail(QStringLiteral("数据集 %1 后缺少字段名").arg(dataset));
        Node n;
        n.kind = Node::Kind::Field;
        n.dataset = dataset.toLower();
        n.name = name;
        return n;
    }

    // Called after "(" has been consumed. COUNT takes a dataset name, optionally in < >, not an
    // expression. Other names take comma-separated expressions, possibly none; SUM must get
    // exactly one.
    Node call(const QString &name)
    {
        Node n;
        n.name = name.toLower();
        if (n.name == QLatin1String("count")) {
            n.kind = Node::Kind::Count;
            const bool bracketed = accept(QLatin1Char('<'));
            n.dataset = identifier().toLower();
            if (n.dataset.isEmpty())
                fail(QStringLiteral("COUNT 须给出数据集名称"));
            if (bracketed)
                expect(QLatin1Char('>'));
            expect(QLatin1Char(')'));
            return n;
        }
        n.kind = n.name == QLatin1String("sum") ? Node::Kind::Sum : Node::Kind::Call;
        // The name as written, used in error messages, while name holds the lower-cased lookup
        // key.
        n.value = name;
        if (!accept(QLatin1Char(')'))) {
            do {
                n.args.push_back(expression());
            } while (accept(QLatin1Char(',')));
            expect(QLatin1Char(')'));
        }
        if (n.kind == Node::Kind::Sum && n.args.size() != 1)
            fail(QStringLiteral("SUM 只能有一个参数"));
        return n;
    }

    // A reference: the source string must outlive the Parser, as it does in evaluate(), where the
    // Parser is a temporary.
    const QString &m_source;
    int m_pos = 0;
};

// A name missing from the table and a name bound to a null pointer fail the same way, as does a
// scope with no dataset table.
const Dataset &dataset(const ExpressionScope &scope, const QString &name)
{
    if (scope.datasets) {
        const auto it = scope.datasets->constFind(name);
        if (it != scope.datasets->cend() && it.value())
            return *it.value();
    }
    fail(QStringLiteral("数据集“%1”没有绑定数据").arg(name));
}

// Collects the dataset of every Field node in the tree, recursively; COUNT and other nodes add
// nothing of their own.
void datasetsOf(const Node &n, QSet<QString> &out)
{
    if (n.kind == Node::Kind::Field)
        out.insert(n.dataset);
    for (const Node &a : n.args)
        datasetsOf(a, out);
}

// Strings, dates and date-times make '+' join texts instead of adding.
bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QDate ||
           v.typeId() == QMetaType::QDateTime;
}

// Null, invalid and blank-text values count as 0, so empty cells add nothing to SUM. Any other
// value that QVariant cannot convert, such as "abc", fails with its plain text.
double toNumber(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        fail(QStringLiteral("“%1”不是数字").arg(DisplayFormat::plain(v)));
    return d;
}

QVariant eval(const Node &n, const ExpressionScope &scope)
{
    switch (n.kind) {
    case Node::Kind::Constant:
        return n.value;
    case Node::Kind::Field: {
        const Dataset &ds = dataset(scope, n.dataset);
        if (!ds.hasField(n.name))
            fail(QStringLiteral("数据集“%1”没有字段“%2”").arg(n.dataset, n.name));
        // Only the dataset being iterated, by a data band or by SUM, reads scope.row; every other
        // dataset reads its own current row.
        const int row = scope.rowDataset == n.dataset ? scope.row : ds.currentRow();
        return ds.value(row, n.name);
    }
    case Node::Kind::Count:
        return dataset(scope, n.dataset).rowCount();
    // The argument is re-evaluated once per row of its single dataset, in a copied scope whose
    // rowDataset is that dataset, so its fields read row r and Line# gives r+1. For example,
    // SUM(d.price*d.qty) over rows (2,3) and (4,5) gives 6+20 = 26. An argument with no fields, or
    // with fields from two datasets, fails; an empty dataset sums to 0.
    case Node::Kind::Sum: {
        QSet<QString> names;
        datasetsOf(n.args.front(), names);
        if (names.size() != 1)
            fail(QStringLiteral("SUM 的参数须取自一个数据集的字段"));
        const QString name = *names.cbegin();
        const Dataset &ds = dataset(scope, name);
        ExpressionScope rowScope = scope;
        rowScope.rowDataset = name;
        // Accumulates in long double and converts once at the end, which limits rounding over many
        // rows.
        long double total = 0;
        for (int r = 0; r < ds.rowCount(); ++r) {
            rowScope.row = r;
            rowScope.line = r + 1;
            total += toNumber(eval(n.args.front(), rowScope));
        }
        return double(total);
    }
    case Node::Kind::Special:
        if (n.name == QLatin1String("page#"))
            return scope.page;
        if (n.name == QLatin1String("totalpages#"))
            return scope.totalPages;
        if (n.name == QLatin1String("line#"))
            return scope.line;
        // After parsing, date is the only special left.
        return scope.today;
    // Functions are looked up by lower-cased name, and an empty std::function counts as unknown.
    // All arguments are evaluated before the call. A std::exception thrown by the function becomes
    // an expression error that names the function.
    case Node::Kind::Call: {
        const ReportFunction *f = nullptr;
        if (scope.functions) {
            const auto it = scope.functions->constFind(n.name);
            if (it != scope.functions->cend())
                f = &it.value();
        }
        if (!f || !*f)
            fail(QStringLiteral("未知的函数“%1”").arg(n.value.toString()));
        QVariantList args;
        for (const Node &a : n.args)
            args << eval(a, scope);
        try {
            return (*f)(args);
        } catch (const std::exception &e) {
            fail(
                QStringLiteral("函数“%1”出错：%2").arg(n.value.toString(), QString::fromLocal8Bit(e.what())));
        }
    }
    case Node::Kind::Negate:
        return -toNumber(eval(n.args.front(), scope));
    case Node::Kind::Binary:
        break;
    }
    // For '+', a text, date or date-time on either side joins the plain texts, so '1'+'2' gives
    // "12" while 1+2 gives 3. The operators - * / always convert both sides to numbers, and
    // dividing by zero fails instead of giving infinity.
    const QVariant a = eval(n.args[0], scope);
    const QVariant b = eval(n.args[1], scope);
    if (n.op == QLatin1Char('+')) {
        if (isText(a) || isText(b))
            return QString(DisplayFormat::plain(a) + DisplayFormat::plain(b));
        return toNumber(a) + toNumber(b);
    }
    const double x = toNumber(a);
    const double y = toNumber(b);
    if (n.op == QLatin1Char('-'))
        return x - y;
    if (n.op == QLatin1Char('*'))
        return x * y;
    if (y == 0)
        fail(QStringLiteral("除数为零"));
    return x / y;
}

// Index of the "]" closing the expression that starts at `from`, skipping quoted texts; -1 if none.
int closing(const QString &text, int from)
{
    // Holds the open quote character, or null outside quotes. A "]" counts only outside quotes, so
    // in [d."a]b"] the first ] is skipped. An unclosed quote runs to the end and yields -1.
    QChar quote;
    for (int i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(']')) {
            return i;
        }
    }
    return -1;
}

} // namespace

// Parses anew on each call. Any Failure from parsing or evaluation becomes a failed Status whose
// message quotes the expression.
Result<QVariant> ExpressionEvaluator::evaluate(const QString &expression, const ExpressionScope &scope)
{
    try {
        const Node tree = Parser(expression).parse();
        return eval(tree, scope);
    } catch (const Failure &f) {
        return Status::failure(QStringLiteral("表达式 [%1] 有误：%2").arg(expression, f.text));
    }
}

// Copies the text from left to right. A "[[" copies one "[" and moves past both, so "[[1]" prints
// "[1]"; a "[" with no closing "]" outside quotes copies the rest as it stands. Each value is
// formatted with the same format, and the first failing expression fails the whole text.
Result<QString> ExpressionEvaluator::expand(const QString &text, const QString &format,
                                            const ExpressionScope &scope)
{
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString out;
    int pos = 0;
    while (pos < text.size()) {
        const int open = text.indexOf(QLatin1Char('['), pos);
        if (open >= 0 && open + 1 < text.size() && text.at(open + 1) == QLatin1Char('[')) {
            // Copies up to and including the first "[" of the pair, then resumes after the second,
            // so "a[[b" ends as "a[b".
            out += text.mid(pos, open - pos + 1);
            pos = open + 2;
            continue;
        }
        const int close = open < 0 ? -1 : closing(text, open + 1);
        if (open < 0 || close < 0) {
            out += text.mid(pos);
            break;
        }
        out += text.mid(pos, open - pos);
        const Result<QVariant> value = evaluate(text.mid(open + 1, close - open - 1), scope);
        if (!value)
            return value.status();
        out += DisplayFormat::apply(value.value(), format);
        pos = close + 1;
    }
    return out;
}
