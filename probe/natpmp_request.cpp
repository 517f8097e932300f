// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "probe/natpmp_request.h"

#include "probe/ip_text.h"
#include "probe/natpmp_reply.h"
#include "probe/udp_exchange.h"

// Runs one NAT-PMP exchange with the gateway and turns its outcome into a RouterAnswer.
// udp_exchange does the sending and waiting, the lambda given to it decides which datagrams count,
// and the switch then fills in the code, address and verdict, or the refused flag.
RouterAnswer ask_natpmp(quint32 gateway, std::chrono::steady_clock::time_point start,
                        std::chrono::steady_clock::time_point deadline, quint16 port) {
  RouterAnswer answer;
  answer.protocol = RouterAnswer::Protocol::NatPmp;
  // Anything else on the port (PCP's answers, another opcode's) is no answer to this one.
  const UdpOutcome outcome = udp_exchange(
      gateway, port, natpmp::external_address_request(),
      [](const QByteArray& reply) { return read_natpmp_reply(reply).has_value(); }, start,
      deadline);
  answer.milliseconds = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count());
  switch (outcome.end) {
    case UdpOutcome::End::Answered: {
      // The dereference holds because udp_exchange reports Answered only for a datagram that the
      // lambda above has already parsed.
      const NatPmpReply reply = *read_natpmp_reply(outcome.reply);
      answer.code = reply.result;
      // A reply can carry a result code and no address; text and verdict then keep their defaults.
      if (reply.address) {
        answer.text = ipv4_text(*reply.address);
        answer.verdict = judge_answer(answer.text);
      }
      break;
    }
    case UdpOutcome::End::Refused:
      answer.refused = true;
      break;
    case UdpOutcome::End::TimedOut:
      answer.verdict = AnswerVerdict::TimedOut;
      break;
    case UdpOutcome::End::Failed:
      break;
  }
  return answer;
}
