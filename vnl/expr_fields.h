// The records an infix expression reaches by name: the animation settings,
// a material and a scene object. Each accessor finds its record, looks the
// field name up in its fixed table and gives the field's address and kind.
#ifndef VORN_VNL_EXPR_FIELDS_H
#define VORN_VNL_EXPR_FIELDS_H

#include "vnl/expr_eval.h"

// Kinds of ExprFieldValue.
enum : int {
    FIELD_NONE = 0,
    FIELD_I8 = 1,
    FIELD_I16 = 2,
    FIELD_I32 = 3,
    FIELD_DOUBLE = 4,
    FIELD_TEXT = 5,
};

// 1 with the field, 0 (kind 0) when the record or the field is not there.
int AnimSettingsField(ExprState *state, const char *record, const char *field, ExprFieldValue *out);
int MaterialField(ExprState *state, const char *record, const char *field, ExprFieldValue *out);
int ObjectField(ExprState *state, const char *record, const char *field, ExprFieldValue *out);

// The field's value as the evaluator reads it: integers sign-extended, a
// text as its address.
double ExprFieldRead(const ExprFieldValue &field);
// Stores a value in the field's width (integers keep their low bits); a
// text is left as it is. Returns the value the field then reads as.
double ExprFieldWrite(const ExprFieldValue &field, int64_t integer, double value);

#endif
