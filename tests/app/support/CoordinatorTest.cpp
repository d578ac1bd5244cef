/*
 * Makes and tears down what a coordinator test runs on. openPorts() must come first, because the
 * other steps use m_ports, and loadLibrary() also needs a started model. closePorts() destroys the
 * model before the ports it was given.
 */
#include "CoordinatorTest.h"

#include "Gate.h"
#include "vault/KeychainStore.h"

namespace orvu::test {

bool CoordinatorTest::openPorts()
{
    KeychainStore::deleteVaultKey();
    m_ports = std::make_unique<TestPorts>();
    return m_ports->folder.isValid();
}

void CoordinatorTest::startModel()
{
    startModel(m_ports->ports());
}

void CoordinatorTest::startModel(const app::Ports &ports)
{
    m_model = std::make_unique<app::AppModel>(ports);
    settle();
}

void CoordinatorTest::loadLibrary(const OrvuState &library)
{
    m_ports->vault->saveState(library);
    app::AppModelTestAccess::load(model(), library);
}

void CoordinatorTest::closePorts()
{
    m_model.reset();
    m_ports.reset();
    KeychainStore::deleteVaultKey();
}

} // namespace orvu::test
