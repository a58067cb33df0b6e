// TDS packet framing over one connected socket: assembles incoming packets
// into whole messages and cuts an outgoing token stream into packets of the
// negotiated size. Also notices an ATTENTION packet that arrives while a
// response is being sent, and applies the per-packet delay fault.
// Owns the socket descriptor (closed in the destructor). One thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "WireBuffer.h"

namespace rowspill::sampleserver {

enum TPacketType : uint8_t {
  kPacketSqlBatch = 1,
  kPacketRpc = 3,
  kPacketTabularResult = 4,
  kPacketAttention = 6,
  kPacketBulkLoad = 7,
  kPacketTransactionManager = 14,
  kPacketLogin7 = 16,
  kPacketPreLogin = 18,
};

class TPacketStream {
 public:
  // stopping: set by the server on shutdown; long waits end early when set.
  TPacketStream(int fd, uint16_t spid, int delayPerPacketMs, const std::atomic<bool>& stopping);
  ~TPacketStream();
  TPacketStream(const TPacketStream&) = delete;
  TPacketStream& operator=(const TPacketStream&) = delete;

  // Reads one whole message (all packets up to end-of-message). Returns false
  // when the peer closed the connection or sent something that is not TDS.
  bool ReadMessage(uint8_t& type, std::vector<uint8_t>& payload);

  // Packet size in bytes, header included (512..32767).
  void SetPacketSize(uint32_t size);
  uint32_t PacketSize() const { return packetSize_; }

  // The token stream of the response being built.
  TWireBuffer& Out() { return out_; }
  // Sends every complete packet held in Out() as a non-final packet. Call at
  // token boundaries. Returns false when the connection is gone.
  bool FlushFull();
  // Sends the rest of Out() as the final packet of the response.
  bool FlushMessage();
  // Sends everything held in Out() without ending the response (used just
  // before a deliberate drop, so the client sees every row it was given).
  bool FlushAll();

  // True once the client has sent ATTENTION during the current response.
  bool AttentionPending();
  void ClearAttention() { attention_ = false; }

  bool Broken() const { return broken_; }
  // Closes the socket at once (fault injection: drop the connection).
  void Drop();
  // Stops answering without closing (fault injection: a frozen server):
  // whatever the client sends is read and ignored until it closes the
  // connection or the server stops; then the socket is closed.
  void Stall();

 private:
  bool SendPacket(const uint8_t* payload, size_t n, bool last);
  bool WritePending();
  bool FillInput(size_t need, bool block);
  void SleepDelay();

  int fd_;
  uint16_t spid_;
  int delayMs_;
  const std::atomic<bool>& stopping_;
  uint32_t packetSize_ = 4096;
  uint8_t packetId_ = 1;
  bool attention_ = false;
  bool broken_ = false;
  TWireBuffer out_;
  std::vector<uint8_t> pending_;  // whole packets not yet written to the socket
  std::vector<uint8_t> in_;
  size_t inPos_ = 0;
};

}  // namespace rowspill::sampleserver
