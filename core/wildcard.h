// Name matching with '?' (one character) and '*' (a run of characters), as
// the object search of scripts uses it. Case matters.
#ifndef VORN_CORE_WILDCARD_H
#define VORN_CORE_WILDCARD_H

// 1 when the whole text matches the pattern, else 0. A '*' that is not the
// pattern's last character needs a character of the text where it stands,
// so "ab" does not match "ab**" and "" does not match "*x".
int MatchWildcard(const char *text, const char *pattern);

#endif
