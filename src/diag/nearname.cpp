// The "did you mean" of a message: the one name among candidates that a misspelt word is
// nearest to, by edit distance (an insertion, deletion, substitution or exchange of two
// neighbouring bytes counting 1). Run only for a message already due, so it measures each
// candidate afresh.
#include "diag/map.h"

namespace {

// Longer words are measured against nothing: no misspelling is that long.
constexpr int kNearLongest = 64;

int least(int a, int b) { return a < b ? a : b; }

// The farthest a word of len bytes may be from a candidate: none for a name of one or two
// letters, where every other short name is near; one edit up to four letters, two from five.
int nearLimit(int len) { return len < 3 ? 0 : len < 5 ? 1 : 2; }

}  // namespace

int diagEditDistance(const char* a, int an, const char* b, int bn, int limit) {
  if (an - bn > limit || bn - an > limit || an > kNearLongest || bn > kNearLongest) return limit + 1;
  int rows[3][kNearLongest + 1];
  int* before = rows[0];  // the row of a's byte before prev's, for an exchange
  int* prev = rows[1];
  int* cur = rows[2];
  for (int j = 0; j <= bn; j++) prev[j] = j;
  for (int i = 1; i <= an; i++) {
    cur[0] = i;
    int rowLeast = i;
    for (int j = 1; j <= bn; j++) {
      int d = least(least(prev[j], cur[j - 1]) + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1));
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d = least(d, before[j - 2] + 1);
      cur[j] = d;
      rowLeast = least(rowLeast, d);
    }
    // No later row gets below this one's least.
    if (rowLeast > limit) return limit + 1;
    int* spare = before;
    before = prev;
    prev = cur;
    cur = spare;
  }
  return least(prev[bn], limit + 1);
}

DiagNearName diagNearStart(const char* word, int len) { return {word, len, nullptr, 0, nearLimit(len) + 1, false}; }

void diagNearOffer(DiagNearName* n, const char* candidate, int len) {
  int limit = nearLimit(n->len);
  if (limit == 0 || nearLimit(len) == 0) return;
  int d = diagEditDistance(n->word, n->len, candidate, len, limit);
  if (d == 0 || d > limit || d > n->distance) return;
  if (d == n->distance) {
    // The same name offered again is no rival.
    if (n->best && !(len == n->bestLen && memcmp(candidate, n->best, len) == 0)) n->tie = true;
    return;
  }
  *n = {n->word, n->len, candidate, len, d, false};
}

const char* diagNearPick(const DiagNearName& n) { return n.tie ? nullptr : n.best; }
