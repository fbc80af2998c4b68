/*
 * Rewrites Internet Explorer conditional comments in an HTML document that arrives in pieces. Feed
 * appends each piece to m_pending and runs Process. Process copies text up to each '<' and asks
 * MatchBlock whether a hidden (<!--[if ...]>...<![endif]-->) or revealed (<![if
 * ...]>...<![endif]>) block starts there. A block whose condition holds is replaced by its
 * content; a failed one is replaced by nothing or kept as written. A block that may still be
 * unfinished stops the pass, and its bytes stay pending. Finish runs the same pass as final,
 * holding nothing back. Conditions are evaluated by a small recursive-descent parser against
 * version 9.
 */
#include "browser/engines/ie/conditional_comments.h"

#include <cctype>

namespace
{
// The browser version that conditions are compared with.
constexpr double kIeVersion = 9.0;
// A block this long without its end is taken as written rather than held any longer.
constexpr int kMaxHeld = 1 << 20;
// When more than 200 bytes stand between the condition's start and its "]>", the marker is not
// taken as a block.
constexpr int kMaxCondition = 200;

const QByteArray kHiddenStart = QByteArrayLiteral("<!--[if");
const QByteArray kRevealedStart = QByteArrayLiteral("<![if");
const QByteArray kRevealedInside = QByteArrayLiteral("<!-->");
const QByteArray kHiddenEnd = QByteArrayLiteral("<![endif]-->");
const QByteArray kRevealedEnd = QByteArrayLiteral("<![endif]>");
const QByteArray kCommentOpen = QByteArrayLiteral("<!--");

bool StartsWithAt(const QByteArray &data, int at, const QByteArray &marker)
{
    // The comparison ignores case, so "<!--[IF" matches too.
    return data.size() - at >= marker.size() &&
           qstrnicmp(data.constData() + at, marker.constData(), marker.size()) == 0;
}

// data from `at` to its end is the beginning of marker.
bool BeginsMarker(const QByteArray &data, int at, const QByteArray &marker)
{
    const int rest = data.size() - at;
    // True only for a strict prefix of the marker cut off by the end of the data, e.g. data ending
    // in "<!--[i" for "<!--[if"; this is what lets Feed wait for the next piece.
    return rest < marker.size() && qstrnicmp(data.constData() + at, marker.constData(), rest) == 0;
}

int IndexOfCaseless(const QByteArray &data, const QByteArray &marker, int from)
{
    // The search jumps from one '<' to the next because every marker here starts with '<'.
    for (int at = data.indexOf('<', from); at >= 0; at = data.indexOf('<', at + 1)) {
        if (StartsWithAt(data, at, marker))
            return at;
    }
    return -1;
}

// The condition's grammar: or := and ('|' and)*; and := not ('&' not)*;
// not := '!' not | '(' or ')' | ['lt'|'lte'|'gt'|'gte'] feature [version].
class TConditionParser
{
public:
    explicit TConditionParser(const QByteArray &text) : m_text(text) {}

    int Parse()
    {
        bool value = false;
        if (!Or(value))
            return 0;
        SkipSpace();
        // A parse that stops before the end of the text, as in "IE 9 junk", is not a condition and
        // gives 0.
        return m_at == m_text.size() ? (value ? 1 : -1) : 0;
    }

private:
    void SkipSpace()
    {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
    }
    bool Take(char c)
    {
        SkipSpace();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    QByteArray Word()
    {
        SkipSpace();
        const int start = m_at;
        while (m_at < m_text.size() && std::isalpha(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
        return m_text.mid(start, m_at - start).toLower();
    }
    QByteArray Number()
    {
        SkipSpace();
        const int start = m_at;
        while (m_at < m_text.size() &&
               (std::isdigit(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '.'))
            ++m_at;
        return m_text.mid(start, m_at - start);
    }

    bool Or(bool &value)
    {
        if (!And(value))
            return false;
        while (Take('|')) {
            bool other = false;
            if (!And(other))
                return false;
            // Both sides are always parsed, without short-circuiting, so a syntax error on the
            // right still makes the whole condition invalid.
            value = value || other;
        }
        return true;
    }
    bool And(bool &value)
    {
        if (!Not(value))
            return false;
        while (Take('&')) {
            bool other = false;
            if (!Not(other))
                return false;
            value = value && other;
        }
        return true;
    }
    bool Not(bool &value)
    {
        if (Take('!')) {
            // The recursion lets "!!IE" negate twice.
            if (!Not(value))
                return false;
            value = !value;
            return true;
        }
        if (Take('('))
            return Or(value) && Take(')');
        return Feature(value);
    }
    bool Feature(bool &value)
    {
        QByteArray word = Word();
        QByteArray comparison;
        if (word == "lt" || word == "lte" || word == "gt" || word == "gte") {
            comparison = word;
            word = Word();
        }
        if (word.isEmpty())
            return false;
        if (word == "true" || word == "false") {
            value = word == "true";
            // "true" and "false" take no comparison, so "lt true" is invalid.
            return comparison.isEmpty();
        }
        const QByteArray version = Number();
        bool numeric = true;
        const double wanted = version.toDouble(&numeric);
        if (!version.isEmpty() && !numeric)
            return false;
        if (!comparison.isEmpty() && version.isEmpty())
            return false;
        // Features other than IE (mso, vml, WindowsEdition) are ones this browser lacks.
        if (word != "ie") {
            value = false;
            return true;
        }
        // Worked examples: "IE" alone holds. "lt IE 9" tests 9 < 9, which is false. "gte IE 9"
        // holds. "IE 8" compares the whole numbers 9 and 8 and fails. "IE 9.0" contains a dot, so
        // it is compared exactly and holds.
        if (version.isEmpty())
            value = true;
        else if (comparison == "lt")
            value = kIeVersion < wanted;
        else if (comparison == "lte")
            value = kIeVersion <= wanted;
        else if (comparison == "gt")
            value = kIeVersion > wanted;
        else if (comparison == "gte")
            value = kIeVersion >= wanted;
        else
            value = version.contains('.') ? kIeVersion == wanted : int(kIeVersion) == int(wanted);
        return true;
    }

    // The parser holds a reference, so the text must outlive it; Holds uses the parser within one
    // expression.
    const QByteArray &m_text;
    int m_at = 0;
};

enum class TMatch { None, Incomplete, Block };

// The block starting at `at`, if one does: its length and what stands for it.
TMatch MatchBlock(const QByteArray &data, int at, bool final, int &length, QByteArray &replacement)
{
    const bool hidden = StartsWithAt(data, at, kHiddenStart);
    if (!hidden && !StartsWithAt(data, at, kRevealedStart)) {
        const bool maybe = BeginsMarker(data, at, kHiddenStart) || BeginsMarker(data, at, kRevealedStart);
        // A marker cut short by the end of the data may still become a block, so more data is
        // awaited unless this is the final pass.
        return maybe && !final ? TMatch::Incomplete : TMatch::None;
    }
    const int conditionStart = at + (hidden ? kHiddenStart : kRevealedStart).size();
    if (conditionStart == data.size())
        return final ? TMatch::None : TMatch::Incomplete;
    // White space must follow "[if", so "<![iffy" is ordinary text.
    if (!std::isspace(static_cast<unsigned char>(data[conditionStart])))
        return TMatch::None;
    const int close = data.indexOf("]>", conditionStart);
    if (close < 0 || close - conditionStart > kMaxCondition) {
        // With no "]>" yet, the pass waits only while the condition could still fit in 200 bytes;
        // otherwise the '<' is passed on as text.
        const bool waiting = close < 0 && data.size() - conditionStart <= kMaxCondition && !final;
        return waiting ? TMatch::Incomplete : TMatch::None;
    }
    const int holds = TConditionalComments::Holds(data.mid(conditionStart, close - conditionStart));
    // An invalid condition leaves the whole block as written.
    if (holds == 0)
        return TMatch::None;
    int contentStart = close + 2;
    // <!--[if !IE]><!--> ... <!--<![endif]-->: shown by other browsers, so revealed.
    bool revealed = !hidden;
    if (hidden) {
        // A hidden start followed by data ending in, e.g., "<!-" could still become the revealed
        // form, so the pass waits.
        if (BeginsMarker(data, contentStart, kRevealedInside) && !final)
            return TMatch::Incomplete;
        if (StartsWithAt(data, contentStart, kRevealedInside)) {
            revealed = true;
            contentStart += kRevealedInside.size();
        }
    }
    const QByteArray &end = hidden ? kHiddenEnd : kRevealedEnd;
    const int endAt = IndexOfCaseless(data, end, contentStart);
    if (endAt < 0)
        return final ? TMatch::None : TMatch::Incomplete;
    length = endAt + end.size() - at;
    QByteArray content = data.mid(contentStart, endAt - contentStart);
    // Drops the "<!--" that opens the closing "<!--<![endif]-->" of the revealed form, so it is
    // not left in the content.
    if (hidden && revealed && content.endsWith(kCommentOpen))
        content.chop(kCommentOpen.size());
    if (holds > 0)
        replacement = content;
    else
        replacement = revealed ? QByteArray() : data.mid(at, length);
    return TMatch::Block;
}
} // namespace

int TConditionalComments::Holds(const QByteArray &condition)
{
    return TConditionParser(condition).Parse();
}

QByteArray TConditionalComments::Feed(const QByteArray &data)
{
    m_pending += data;
    return Process(false);
}

QByteArray TConditionalComments::Finish()
{
    return Process(true);
}

QByteArray TConditionalComments::Process(bool final)
{
    QByteArray out;
    int at = 0;
    for (;;) {
        // Text between markers is copied unchanged.
        const int open = m_pending.indexOf('<', at);
        if (open < 0) {
            out += m_pending.mid(at);
            at = m_pending.size();
            break;
        }
        out += m_pending.mid(at, open - at);
        at = open;
        int length = 0;
        QByteArray replacement;
        const TMatch match = MatchBlock(m_pending, open, final, length, replacement);
        if (match == TMatch::Incomplete)
            break;
        if (match == TMatch::None) {
            out += '<';
            // For a non-block, only the '<' is passed on, and the search resumes after it, so a
            // block starting inside is still found.
            at = open + 1;
            continue;
        }
        out += replacement;
        at = open + length;
    }
    // Removes only what has been output, so pending keeps the held block.
    m_pending.remove(0, at);
    // Beyond 1 MiB, a held block is given up and passed on as written, which bounds memory; on the
    // final pass everything left goes out.
    if (m_pending.size() > kMaxHeld || final) {
        out += m_pending;
        m_pending.clear();
    }
    return out;
}
