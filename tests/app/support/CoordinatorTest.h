#pragma once

// The coordinator's headers first: moc reads the standard headers Gate.h includes only after Qt's.
#include "app/AppModel.h"
#include "model/OrvuState.h"

#include "TestPorts.h"

#include <memory>

namespace orvu::test {

// What a coordinator suite's tests share: the test's ports and the coordinator on them. A suite
// derives from it beside QObject; its init() opens the ports, its cleanup() closes them, and a
// test starts the coordinator when its own set-up (settings, keys, files) is in place.
class CoordinatorTest
{
protected:
    std::unique_ptr<TestPorts> m_ports;
    std::unique_ptr<app::AppModel> m_model;

    app::AppModel &model() { return *m_model; }

    // A test begins on the session keyring without a vault key, with new ports in a new
    // throw-away folder. Whether the folder could be made.
    [[nodiscard]] bool openPorts();
    // A coordinator on the test's ports, or on `ports` (made from them), once its start-up's
    // posted work has run. It replaces the test's earlier coordinator only once it is made.
    void startModel();
    void startModel(const app::Ports &ports);
    // `library` saved in the vault and published as a load that read it would.
    void loadLibrary(const OrvuState &library);
    // A test ends without its coordinator, its ports (their folder removed) or the vault key.
    void closePorts();
};

} // namespace orvu::test
