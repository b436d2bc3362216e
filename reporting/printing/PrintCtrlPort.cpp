/*
 * Stores the program's single print-control port; printCtrlPort returns null until
 * setPrintCtrlPort is called.
 */
#include "reporting/printing/PrintCtrlPort.h"

namespace {
TPrintCtrlPort *port_ = nullptr;
}

TPrintCtrlPort *printCtrlPort()
{
    return port_;
}

void setPrintCtrlPort(TPrintCtrlPort *port)
{
    port_ = port;
}
