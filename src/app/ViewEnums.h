#pragma once

// The mapping between the model's enumerations (OrvuSection, AIProvider, …) and the forms the
// views see (AppModel::Section, AppModel::Provider, …). Each view enumeration is declared in the
// coordinator, where QML finds it (AppModel.Section.Records), with the model's cases in the
// model's order, so a value maps by its position; the checks below hold the two lists together.
//
// `AppModel::toView(value)` and `AppModel::fromView(value)` pick the other form from the type of
// `value`. AppModel.h includes this header after the class, so every user of the coordinator has
// the mapping; the area objects work on the model's enumerations only and never need it.

#include "app/AppModel.h"
#include "model/RawEnum.h"

namespace orvu::app {

// The view form of a model enumeration, and the model form of a view enumeration.
template<typename Model>
struct ViewEnumOf;
template<typename View>
struct ModelEnumOf;

#define ORVU_VIEW_ENUM_PAIR(ModelType, ViewType)                                                         \
    template<>                                                                                           \
    struct ViewEnumOf<ModelType>                                                                         \
    {                                                                                                    \
        using type = AppModel::ViewType;                                                                 \
    };                                                                                                   \
    template<>                                                                                           \
    struct ModelEnumOf<AppModel::ViewType>                                                               \
    {                                                                                                    \
        using type = ModelType;                                                                          \
    };

ORVU_VIEW_ENUM_PAIR(OrvuSection, Section)
ORVU_VIEW_ENUM_PAIR(AppearancePreference, Appearance)
ORVU_VIEW_ENUM_PAIR(AppSkin, Skin)
ORVU_VIEW_ENUM_PAIR(OCRProcessingMode, OCRMode)
ORVU_VIEW_ENUM_PAIR(AIProvider, Provider)
ORVU_VIEW_ENUM_PAIR(HealthReportSourceKind, SourceKind)
ORVU_VIEW_ENUM_PAIR(ChatContextScope, ChatScope)
ORVU_VIEW_ENUM_PAIR(MeasurementKind, Measurement)
ORVU_VIEW_ENUM_PAIR(HealthUseCase, UseCase)

#undef ORVU_VIEW_ENUM_PAIR

// The last case of each view enumeration is the model's last: the two lists have the same length.
static_assert(int(AppModel::Section::Privacy) + 1 == int(RawValues<OrvuSection>::cases.size()));
static_assert(int(AppModel::Appearance::Dark) + 1 == int(RawValues<AppearancePreference>::cases.size()));
static_assert(int(AppModel::Skin::Notion) + 1 == int(RawValues<AppSkin>::cases.size()));
static_assert(int(AppModel::OCRMode::PaddleOCR) + 1 == int(RawValues<OCRProcessingMode>::cases.size()));
static_assert(int(AppModel::Provider::LMStudio) + 1 == int(RawValues<AIProvider>::cases.size()));
static_assert(int(AppModel::SourceKind::Text) + 1 == int(RawValues<HealthReportSourceKind>::cases.size()));
static_assert(int(AppModel::ChatScope::VerifiedHistory) + 1 == int(RawValues<ChatContextScope>::cases.size()));
static_assert(int(AppModel::Measurement::Custom) + 1 == int(RawValues<MeasurementKind>::cases.size()));
static_assert(int(AppModel::UseCase::Symptoms) + 1 == int(RawValues<HealthUseCase>::cases.size()));

template<typename Model>
constexpr auto AppModel::toView(Model value)
{
    return typename ViewEnumOf<Model>::type(int(value));
}

template<typename View>
constexpr auto AppModel::fromView(View value)
{
    return typename ModelEnumOf<View>::type(int(value));
}

} // namespace orvu::app
