#include "BillingWorkers.h"

#include <chrono>

namespace {

constexpr std::chrono::milliseconds kTick(600);

// Levels, as a module's developer writes them.
enum Level { kError = 20, kWarning = 25, kNotice = 30, kInfo = 35, kDebug1 = 40, kDebug3 = 42 };

}  // namespace

void CBillingWorkers::Start() {
  m_threads.emplace_back(&CBillingWorkers::RunNetio, this, 1);
  m_threads.emplace_back(&CBillingWorkers::RunNetio, this, 2);
  m_threads.emplace_back(&CBillingWorkers::RunInvoices, this);
  m_threads.emplace_back(&CBillingWorkers::RunPayments, this);
}

void CBillingWorkers::Stop() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stop = true;
  }
  m_stopped.notify_all();
  for (std::thread& thread : m_threads) thread.join();
  m_threads.clear();
}

bool CBillingWorkers::NextTick() {
  std::unique_lock<std::mutex> guard(m_lock);
  return !m_stopped.wait_for(guard, kTick, [this] { return m_stop; });
}

// Every thread that calls COM objects joins the multithreaded apartment first.
void CBillingWorkers::RunNetio(int session) {
  orvane::ComInitializer com;
  // The sessions are out of step, as real connections are.
  for (int request = 1 + (session - 1) * 2; NextTick(); ++request) {
    switch (request % 4) {
      case 0: m_netio.Logf(kInfo, "session %d: connected to the bank gateway", session); break;
      case 1:
        m_netio.Logf(kDebug1, "session %d: sent request %d (312 bytes)", session, request);
        break;
      case 2:
        m_netio.Logf(kInfo, "session %d: response to request %d in %d ms", session, request - 1,
                     40 + request % 7 * 9);
        break;
      default:
        if (request % 3 == 0)
          m_netio.Logf(kWarning, "session %d: gateway slow, %d ms", session,
                       900 + request % 5 * 40);
        else
          m_netio.Stream(kDebug3) << "session " << session << ": socket buffer "
                                  << request * 64 % 4096 << "/65536";
        break;
    }
  }
}

void CBillingWorkers::RunInvoices() {
  orvane::ComInitializer com;
  for (int invoice = 1041; NextTick(); ++invoice) {
    if (invoice % 7 == 0) {
      m_invoices.Logf(kError, "invoice %d rejected: customer C-%03d unknown", invoice,
                      invoice % 97);
      continue;
    }
    m_invoices.Logf(kInfo, "invoice %d issued for customer C-%03d", invoice, invoice % 89);
    m_invoices.Logf(kDebug1, "invoice %d: %d items, total %d.%02d EUR", invoice, 2 + invoice % 4,
                    80 + invoice % 60, invoice % 100);
    m_invoices.Stream(kDebug3) << "invoice " << invoice << ": tax rule VAT-20 applied";
  }
}

void CBillingWorkers::RunPayments() {
  orvane::ComInitializer com;
  for (int payment = 77; NextTick(); ++payment) {
    if (payment % 5 == 0)
      m_payments.Logf(kNotice, "payment %d held for review: amount over the limit", payment);
    else
      m_payments.Logf(kInfo, "payment %d settled", payment);
    m_payments.Logf(kDebug1, "payment %d: ledger updated", payment);
  }
}
