// Billing's work: netio on two threads, invoices and payments on one each, every thread
// logging a line at one of several levels about every 600 ms until stopped.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <orvane/ModuleLogger.hpp>

class CBillingWorkers {
 public:
  CBillingWorkers(const orvane::ModuleLogger& netio, const orvane::ModuleLogger& invoices,
                  const orvane::ModuleLogger& payments)
      : m_netio(netio), m_invoices(invoices), m_payments(payments) {}
  ~CBillingWorkers() { Stop(); }
  CBillingWorkers(const CBillingWorkers&) = delete;
  CBillingWorkers& operator=(const CBillingWorkers&) = delete;

  void Start();
  // Wakes the threads and waits until they ended.
  void Stop();

 private:
  void RunNetio(int session);
  void RunInvoices();
  void RunPayments();
  // Waits one tick; false once Stop was called.
  bool NextTick();

  const orvane::ModuleLogger& m_netio;
  const orvane::ModuleLogger& m_invoices;
  const orvane::ModuleLogger& m_payments;
  std::vector<std::thread> m_threads;
  std::mutex m_lock;
  std::condition_variable m_stopped;
  bool m_stop = false;
};
