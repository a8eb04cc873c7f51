/*
 * Numbers each object from a shared atomic counter; destruction raises both abort flags, then
 * polls the running flag.
 */
#include "files/HTTPTransfer.h"

#include "platform/Clock.h"

namespace Fw {

namespace {
std::atomic<int> gTransferCounter{0};
}

HTTPTransfer::HTTPTransfer() : m_transferNumber(++gTransferCounter) {}

HTTPTransfer::~HTTPTransfer()
{
    m_abort = true;
    m_threadAbort = true;
    while (m_running.load())
        platform::Sleep(20);
}

} // namespace Fw
