// Tokens: the scanner that queues a text's tokens in front of the rest of
// the input, and the taking of the next token at the current nesting level
// with the conditional words ?IF ?ELSE ?ENDIF and number classification.
#include "vnl/vnl_internal.h"

#include "core/checked_alloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char *kModule = "vnl\\tokens";

bool IsSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The text cut to size - 1 characters and ended, as snprintf "%s" does,
// without its format parsing: every token of a text passes here.
void CopyTokenText(char *out, size_t size, const char *text)
{
    if (size == 0)
        return;
    const size_t n = strnlen(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

void FreeToken(VnlToken *t)
{
    VnFree(kModule, __LINE__, t->text, t->size);
    VnFree(kModule, __LINE__, t, sizeof(VnlToken));
}

VnlToken *MakeToken(const std::string &text, int level, int isString, int expansion)
{
    auto *t = static_cast<VnlToken *>(CheckedAlloc(kModule, __LINE__, sizeof(VnlToken), 1));
    if (!t)
        return nullptr;
    t->size = text.size() + 1;
    t->text = static_cast<char *>(CheckedAlloc(kModule, __LINE__, t->size, 0));
    if (!t->text) {
        VnFree(kModule, __LINE__, t, sizeof(VnlToken));
        return nullptr;
    }
    std::memcpy(t->text, text.c_str(), t->size);
    t->level = level;
    t->isString = isString;
    t->expansion = expansion;
    return t;
}

// Integer: a digit first, or a minus sign that is not the whole text, and
// no '.', 'e' or 'E'. Float: a digit or minus first with one of those, or
// '.' and a digit.
bool Classify(VnlClassified *t)
{
    const char *s = t->text;
    bool numeric = IsDigit(s[0]) || (s[0] == '-' && s[1] != '\0');
    bool floatMark = std::strpbrk(s, ".eE") != nullptr;
    if (numeric && !floatMark) {
        t->kind = VnlTokenKind::Integer;
        // The leading decimal number with its sign, kept in range.
        t->integer = std::strtoll(s, nullptr, 10);
        return true;
    }
    if ((numeric && floatMark) || (s[0] == '.' && IsDigit(s[1]))) {
        t->kind = VnlTokenKind::Float;
        t->number = std::strtod(s, nullptr);
        return true;
    }
    return false;
}

bool FindLocal(VnlContext *c, const char *name, int *offset)
{
    for (VnNode *n = c->locals.head; n && n->succ; n = n->succ) {
        auto *l = reinterpret_cast<VnlLocal *>(n);
        if (std::strcmp(l->name, name) == 0) {
            *offset = l->offset;
            return true;
        }
    }
    return false;
}

// Handles ?IF ?ELSE ?ENDIF before classification.
void Conditional(VnlContext *c, const char *text)
{
    if (std::strcmp(text, "?IF") == 0) {
        if (c->conditionalDepth >= 10) {
            VnlError(c, 2118);
            return;
        }
        bool skipping = false;
        for (int i = 0; i < c->conditionalDepth; ++i)
            skipping = skipping || c->conditionalFlags[i];
        uint8_t skip = 1;
        if (!skipping)
            skip = VnlPopInt(c) == 0 ? 1 : 0;
        c->conditionalFlags[c->conditionalDepth++] = skip;
    } else if (std::strcmp(text, "?ELSE") == 0) {
        if (c->conditionalDepth == 0) {
            VnlError(c, 2120);
            return;
        }
        c->conditionalFlags[c->conditionalDepth - 1] ^= 1;
    } else if (std::strcmp(text, "?ENDIF") == 0) {
        if (c->conditionalDepth == 0) {
            VnlError(c, 2120);
            return;
        }
        --c->conditionalDepth;
    }
}

// Takes the head of the queue when it belongs to the current level.
VnlToken *TakeHead(VnlContext *c, int quiet)
{
    VnNode *head = c->tokenQueue.head;
    if (!head || !head->succ || reinterpret_cast<VnlToken *>(head)->level != c->nestingLevel) {
        if (!quiet)
            VnlError(c, 2116);
        return nullptr;
    }
    VnRemove(head);
    return reinterpret_cast<VnlToken *>(head);
}

// A plain token that begins like a number: a digit, or a sign or point
// before one.
bool StartsNumber(const char *p)
{
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    if (*p == '-' || *p == '+')
        ++p;
    if (*p == '.')
        ++p;
    return digit(*p);
}

}  // namespace

void VnlTokenize(VnlContext *c, const char *text, int expansion)
{
    VnList collected;
    VnNewList(&collected);
    const char *p = text;
    std::string token;
    for (;;) {
        while (*p && IsSpace(*p))
            ++p;
        if (!*p)
            break;
        if (*p == '(' && IsSpace(p[1])) {
            const char *close = std::strchr(p, ')');
            if (!close)
                break;
            p = close + 1;
            continue;
        }
        bool isString = *p == '"';
        if (isString) {
            ++p;
            if (!*p)
                break;
        }
        token.clear();
        size_t limit = isString ? kVnlStringLength : StartsNumber(p) ? kVnlNumberLength : kVnlNameLength;
        while (*p) {
            char ch = *p;
            if (ch == '\'') {
                ++p;
                if (!*p)
                    break;
                ch = *p++;
            } else if (isString && ch == '"') {
                ++p;
                break;
            } else if (!isString && IsSpace(ch)) {
                break;
            } else {
                ++p;
            }
            if (token.size() < limit)
                token.push_back(ch);
        }
        VnlToken *t = MakeToken(token, c->nestingLevel, isString ? 1 : 0, expansion);
        if (!t) {
            while (VnNode *n = VnRemHead(&collected))
                FreeToken(reinterpret_cast<VnlToken *>(n));
            VnlError(c, 2058);
            return;
        }
        VnAddTail(&collected, &t->node);
    }
    // In front of the rest of the input, in order.
    while (VnNode *n = VnRemTail(&collected))
        VnAddHead(&c->tokenQueue, n);
}

int VnlNextName(VnlContext *c, char *name, size_t size, int quiet)
{
    VnlToken *t = TakeHead(c, quiet);
    if (!t)
        return 0;
    CopyTokenText(name, size, t->text);
    FreeToken(t);
    return 1;
}

int VnlNextToken(VnlContext *c, VnlClassified *out, int quiet)
{
    VnlToken *t = TakeHead(c, quiet);
    if (!t)
        return 0;
    CopyTokenText(out->text, sizeof out->text, t->text);
    int isString = t->isString;
    out->expansion = t->expansion;
    FreeToken(t);
    out->flag = 0;
    out->xt = 0;
    if (isString) {
        out->kind = VnlTokenKind::String;
        return 1;
    }
    Conditional(c, out->text);
    int offset = 0;
    if (Classify(out))
        return 1;
    if (FindLocal(c, out->text, &offset)) {
        out->kind = VnlTokenKind::Local;
        out->integer = offset;
        return 1;
    }
    if (VnlFindWord(c, out->text, &out->xt, &out->flag, nullptr)) {
        out->kind = VnlTokenKind::Word;
        return 1;
    }
    out->kind = VnlTokenKind::Unknown;
    return 1;
}

void VnlFreeTokens(VnlContext *c)
{
    while (VnNode *n = VnRemHead(&c->tokenQueue))
        FreeToken(reinterpret_cast<VnlToken *>(n));
}
