// The quick grey preview (render mode 0): one 32-bit grey value a pixel,
// the brightness level of the surface hit times the absolute cosine
// between its normal and the ray, without materials, lights or see-through.
// Only every second pixel of a row is traced; the one between copies two
// equal neighbours, takes the mean of two of the same item and is traced
// only otherwise. Rows go to the output chain in the preview layout, with
// the background value as a tag.
#ifndef VORN_REN_TRACE_QUICK_PREVIEW_H
#define VORN_REN_TRACE_QUICK_PREVIEW_H

#include <cstdint>

struct RenderContext;
struct RenderItem;

// 0 done, 1 aborted, 2 an output refused a row (3 without a row buffer).
int RenderQuickPerspective(RenderContext *context);
int RenderQuickParallel(RenderContext *context);

// The grey value of the best hit on the item, by render kind; 0 for kinds
// without a rule (patches, smooth triangle sets).
int32_t QuickShadePerspective(RenderContext *context, RenderItem *item);
int32_t QuickShadeParallel(RenderContext *context, RenderItem *item);

// Entries first to end - 1 := value; nothing when first >= end.
void FillWords(int32_t *words, int32_t value, int first, int end);

#endif
