// The built-in functions of material channels, chosen by number in the
// material, and their selectors. A selector runs once per render at the
// instance's set-up: it installs the native function of a recognised
// number, prepares the parameters a and b in the instance (never in the
// material) and makes the channel's kind 3. Kinds 0, 1, 2 and unknown
// numbers stay as they are.
#ifndef VORN_REN_TRACE_CHANNEL_BUILTINS_H
#define VORN_REN_TRACE_CHANNEL_BUILTINS_H

struct ExtMatInstance;

void SelectCoverageFunction(ExtMatInstance *instance);
void SelectCoordinateFunction(ExtMatInstance *instance);
void SelectBumpFunction(ExtMatInstance *instance);
void SelectColourFunction(ExtMatInstance *instance);

#endif
