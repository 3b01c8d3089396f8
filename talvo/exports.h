// The talvo exports as the host binds them; the names are those of
// exports.txt. The getters read the results of the instance's latest CALC.
#pragma once

#include <cstdint>

#include "frame/export_abi.h"

// Declares the functions a host calls by name, with the types both sides must agree on. One
// instance is driven through INIT, DATA and CALC, and its results are then fetched one at a time
// by the same id. The host description takes its export types from these declarations, so a
// changed signature has to be followed in exports.cpp and in the parameter list there.
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_INIT(std::int32_t swingBars, std::int32_t strideCount, std::int32_t stride,
                                                std::int32_t option4, std::int32_t option5, std::int32_t option6,
                                                std::int32_t useInsideBars, std::int32_t option8,
                                                std::int32_t option9, std::int32_t option10, std::int32_t option11,
                                                std::int32_t longOutsideEntry, std::int32_t shortOutsideEntry,
                                                std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_DATA(float open, float high, float low, float close,
                                                std::int32_t bar, std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_CALC(std::int32_t bar, std::int32_t id);
// Boolean results cross the boundary as int32 0 or 1, not as a C++ bool.
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_UpC(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_DownC(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Lperm1(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Lperm2(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Lperm3(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Lbuy(std::int32_t id);
// HPeak, LPeak and FxRet return float. A host that binds one as an integer would, under the usual
// calling conventions, read the wrong register.
FRAME_EXPORT float FRAME_CALL Talvo_HPeak(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_V81_Lenter(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Sperm1(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Sperm2(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Sperm3(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Sbuy(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Talvo_LPeak(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_V81_Senter(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Talvo_FxRet(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_IsInitSig(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_TBSret(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Newbar(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_OutsideReversal(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_OutsideSame(std::int32_t id);
// Can stay 1 on bars without an entry, so read it together with V81_Lenter and V81_Senter.
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_FirstSignal(std::int32_t id);
