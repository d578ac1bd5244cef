#pragma once

// Reaches the coordinator's private state from the benchmarks: one definition for every
// benchmark program, so the ones that link the shared screen fixture agree with it.

#include "app/AnalysisArea.h"
#include "app/AppModel.h"
#include "app/ChatArea.h"
#include "app/ProviderArea.h"

namespace orvu::app {

struct AppModelTestAccess
{
    // Publishes `state` as a load that succeeded would (the saved copy included).
    static void load(AppModel &model, const OrvuState &state)
    {
        model.applyState(state);
        model.m_vault->setSavedState(state);
        model.m_vault->setLoaded(true);
    }
    static void applyState(AppModel &model, const OrvuState &state) { model.applyState(state); }
    static bool persist(AppModel &model) { return model.persist(); }
    static bool isWorkspaceLoaded(const AppModel &model) { return model.m_vault->isLoaded(); }
    static void setReports(AppModel &model, QList<HealthReport> reports) { model.setReportList(std::move(reports)); }
    static void setChatMessages(AppModel &model, QList<ChatMessage> messages)
    {
        model.m_chat->setMessages(std::move(messages));
    }
    static void setAnalysisProgress(AppModel &model, const QString &text) { model.m_analysis->setProgress(text); }
    static void setConnected(AppModel &model, QSet<AIProvider> providers)
    {
        model.m_providers->setConnectedProviderSet(std::move(providers));
    }
};

} // namespace orvu::app
