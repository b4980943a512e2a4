/*
 * Forwards closedPort() to AdTestServer, keeping that header out of MediationFixture.h.
 */
#include "MediationFixture.h"

#include "AdTestServer.h"

namespace mediation::test {

int MediationFixture::closedPort() { return AdTestServer::closedPort(); }

} // namespace mediation::test
