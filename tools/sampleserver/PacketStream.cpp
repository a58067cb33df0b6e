/*
 * Frames TDS traffic on one socket. On the read side, in_ holds received bytes and inPos_ marks
 * the consumed prefix. FillInput compacts and receives more, ReadMessage joins packet payloads up
 * to end-of-message, and AttentionPending looks without blocking for an attention packet at the
 * front of unread input. On the write side, FlushFull, FlushAll and FlushMessage cut the token
 * buffer out_ into packets. SendPacket writes each header and payload into pending_, and
 * WritePending sends pending_ after the per-packet delay. broken_ links both sides: once a read or
 * write failure sets it, no further packet is sent.
 */
#include "PacketStream.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <thread>

namespace rowspill::sampleserver {
namespace {

// A message larger than this is refused: it protects the server from a
// client that never sends end-of-message.
constexpr size_t kMaxMessageBytes = 256u * 1024u * 1024u;
// Status bit marking the last packet of a message.
constexpr uint8_t kStatusEom = 0x01;

}  // namespace

TPacketStream::TPacketStream(int fd, uint16_t spid, int delayPerPacketMs,
                             const std::atomic<bool>& stopping)
    : fd_(fd), spid_(spid), delayMs_(delayPerPacketMs), stopping_(stopping) {
  // Room for the 64 KiB batch threshold plus one largest packet, because SendPacket appends a
  // packet before it checks the threshold.
  pending_.reserve(64 * 1024 + 32768);
}

TPacketStream::~TPacketStream() {
  // Drop sets fd_ to -1, so the descriptor is closed at most once.
  if (fd_ >= 0) ::close(fd_);
}

void TPacketStream::Stall() {
  uint8_t scratch[4096];
  while (fd_ >= 0 && !stopping_.load()) {
    pollfd p{fd_, POLLIN, 0};
    // The 200 ms timeout bounds how long a server stop waits for this loop to notice stopping_.
    const int ready = ::poll(&p, 1, 200);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = ::recv(fd_, scratch, sizeof scratch, 0);
    // Ends on an orderly close or a hard error; everything read is thrown away.
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
  }
  Drop();
}

void TPacketStream::Drop() {
  // shutdown runs before close so the peer sees the connection end. fd_ = -1 turns later reads
  // into no-ops, and broken_ makes every later send fail.
  if (fd_ >= 0) {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    fd_ = -1;
  }
  broken_ = true;
}

void TPacketStream::SetPacketSize(uint32_t size) {
  // For example, 100 becomes 512 and 65536 becomes 32767.
  if (size < 512) size = 512;
  if (size > 32767) size = 32767;
  packetSize_ = size;
}

// need counts bytes from the start of unread data, since the compaction first resets inPos_ to 0.
// Returns true once that many bytes are buffered. It returns false without setting broken_ only
// for a non-blocking read that finds nothing; end of stream or any other error sets broken_.
bool TPacketStream::FillInput(size_t need, bool block) {
  // Compact what was consumed before growing.
  if (inPos_ > 0) {
    in_.erase(in_.begin(), in_.begin() + static_cast<long>(inPos_));
    inPos_ = 0;
  }
  while (in_.size() < need) {
    if (fd_ < 0) return false;
    uint8_t chunk[16384];
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, block ? 0 : MSG_DONTWAIT);
    if (got > 0) {
      in_.insert(in_.end(), chunk, chunk + got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && !block && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    broken_ = true;
    return false;
  }
  return true;
}

bool TPacketStream::ReadMessage(uint8_t& type, std::vector<uint8_t>& payload) {
  payload.clear();
  for (;;) {
    // The length is big-endian in header bytes 2 and 3 and includes the 8-byte header, so a value
    // under 8 cannot be a valid packet.
    if (in_.size() - inPos_ < 8 && !FillInput(8, true)) return false;
    const uint8_t* h = in_.data() + inPos_;
    const uint8_t packetType = h[0];
    const uint8_t status = h[1];
    const size_t length = (static_cast<size_t>(h[2]) << 8) | h[3];
    if (length < 8) {
      broken_ = true;
      return false;
    }
    if (in_.size() - inPos_ < length && !FillInput(length, true)) return false;
    // FillInput may have erased or reallocated in_, so h must be taken again.
    h = in_.data() + inPos_;
    // The message type is that of its first packet.
    if (payload.empty()) type = packetType;
    if (payload.size() + length > kMaxMessageBytes) {
      broken_ = true;
      return false;
    }
    payload.insert(payload.end(), h + 8, h + length);
    inPos_ += length;
    // A stray attention between requests is answered like any other message.
    if ((status & kStatusEom) != 0 || packetType == kPacketAttention) return true;
  }
}

bool TPacketStream::AttentionPending() {
  if (attention_) return true;
  if (fd_ < 0) return false;
  if (in_.size() - inPos_ < 8) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    // Asks for one byte more than is buffered, without blocking, after poll has reported data.
    FillInput(in_.size() - inPos_ + 1, false);
  }
  if (in_.size() - inPos_ >= 8 && in_[inPos_] == kPacketAttention) {
    const size_t length = (static_cast<size_t>(in_[inPos_ + 2]) << 8) | in_[inPos_ + 3];
    // Blocks only for the rest of a packet whose attention header has already arrived. The packet
    // is then consumed so ReadMessage never returns it, and attention_ stays set until
    // ClearAttention.
    if (length >= 8 && (in_.size() - inPos_ >= length || FillInput(length, true))) {
      inPos_ += length;
      attention_ = true;
    }
  }
  return attention_;
}

void TPacketStream::SleepDelay() {
  if (delayMs_ <= 0) return;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs_);
  while (!stopping_.load() && std::chrono::steady_clock::now() < until) {
    // Sleeps in slices of at most 20 ms so that a stop request cuts the delay short.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(delayMs_, 20)));
  }
}

bool TPacketStream::SendPacket(const uint8_t* payload, size_t n, bool last) {
  if (broken_ || fd_ < 0) return false;
  const size_t length = n + 8;
  const size_t at = pending_.size();
  pending_.resize(at + length);
  uint8_t* p = pending_.data() + at;
  p[0] = kPacketTabularResult;
  // The header carries type, status, big-endian total length, big-endian spid, packet number and a
  // zero byte.
  p[1] = last ? kStatusEom : 0;
  p[2] = static_cast<uint8_t>(length >> 8);
  p[3] = static_cast<uint8_t>(length);
  p[4] = static_cast<uint8_t>(spid_ >> 8);
  p[5] = static_cast<uint8_t>(spid_);
  // Wraps from 255 to 0 within a long response.
  p[6] = packetId_++;
  p[7] = 0;
  if (n > 0) std::memcpy(p + 8, payload, n);
  // Packets leave in batches of about 64 KiB (one system call each), or one
  // by one when every packet is to be delayed.
  if (last || delayMs_ > 0 || pending_.size() >= 64 * 1024) return WritePending();
  return true;
}

bool TPacketStream::WritePending() {
  // The delay runs once per batch. When a delay is set, each packet is its own batch, so the delay
  // applies per packet.
  SleepDelay();
  size_t sent = 0;
  while (sent < pending_.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE, and the loop
    // resends whatever a partial write left.
    const ssize_t w = ::send(fd_, pending_.data() + sent, pending_.size() - sent, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      broken_ = true;
      pending_.clear();
      return false;
    }
    sent += static_cast<size_t>(w);
  }
  pending_.clear();
  return true;
}

bool TPacketStream::FlushFull() {
  const size_t chunk = packetSize_ - 8;
  // Example with packet size 4096, so chunk is 4088. With 10000 bytes buffered, two packets go out
  // and 1824 bytes stay. With exactly 8176 buffered, one packet goes out and 4088 bytes stay.
  if (out_.Size() < chunk + 1) return !broken_;
  size_t offset = 0;
  // Keep at least one byte back so that the final packet is never empty.
  while (out_.Size() - offset > chunk) {
    if (!SendPacket(out_.Data() + offset, chunk, false)) return false;
    offset += chunk;
  }
  out_.Consume(offset);
  return true;
}

bool TPacketStream::FlushAll() {
  const size_t chunk = packetSize_ - 8;
  size_t offset = 0;
  while (offset < out_.Size()) {
    const size_t n = std::min(chunk, out_.Size() - offset);
    if (!SendPacket(out_.Data() + offset, n, false)) return false;
    offset += n;
  }
  out_.Clear();
  // Forces the batch out even below 64 KiB. packetId_ is not reset because the response has not
  // ended.
  return WritePending();
}

bool TPacketStream::FlushMessage() {
  const size_t chunk = packetSize_ - 8;
  size_t offset = 0;
  while (out_.Size() - offset > chunk) {
    if (!SendPacket(out_.Data() + offset, chunk, false)) return false;
    offset += chunk;
  }
  // With nothing buffered this sends a header-only final packet, so the response is still ended.
  const bool ok = SendPacket(out_.Data() + offset, out_.Size() - offset, true);
  out_.Clear();
  // Packet numbering restarts at 1 for the next response.
  packetId_ = 1;
  return ok;
}

}  // namespace rowspill::sampleserver
