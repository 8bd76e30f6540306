/*
 * Builds generic netlink requests and exchanges them with the kernel over one socket, leaving the
 * decoding of answers to the reply parsers. Opening asks the controller for the taskstats family
 * id, which later questions use as their message type, so open must succeed before ask_taskstats
 * is called. The socket's sequence number rises with each request and pairs answers with
 * questions.
 */
#include "swap/read/taskstats_query.h"

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/taskstats.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A request: the netlink and generic netlink headers, then one attribute.
std::string request(std::uint16_t type, std::uint8_t command, std::uint32_t sequence,
                    std::uint16_t attribute, const void* value, std::uint16_t size) {
    // The zero fill supplies the padding after the value. For a four-byte tgid the size is 16 + 4
    // + 8 = 28 bytes.
    std::string out(NLMSG_HDRLEN + GENL_HDRLEN + NLA_ALIGN(NLA_HDRLEN + size), '\0');
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(out.size());
    header.nlmsg_type = type;
    header.nlmsg_flags = NLM_F_REQUEST;
    header.nlmsg_seq = sequence;
    genlmsghdr genl{};
    genl.cmd = command;
    genl.version = 1;
    nlattr a{};
    // The attribute's length leaves out its padding, while nlmsg_len includes it: a 10-byte value
    // gives 14 here but takes 16 bytes in the message.
    a.nla_len = static_cast<std::uint16_t>(NLA_HDRLEN + size);
    a.nla_type = attribute;
    std::memcpy(&out[0], &header, sizeof header);
    std::memcpy(&out[NLMSG_HDRLEN], &genl, sizeof genl);
    std::memcpy(&out[NLMSG_HDRLEN + GENL_HDRLEN], &a, sizeof a);
    std::memcpy(&out[NLMSG_HDRLEN + GENL_HDRLEN + NLA_HDRLEN], value, size);
    return out;
}

// Sends message and takes the answer to it, skipping any left over from an earlier question.
bool exchange(const TaskstatsSocket& socket, const std::string& message, std::string& answer,
              int& error) {
    ssize_t sent;
    do sent = send(socket.fd, message.data(), message.size(), 0);
    while (sent < 0 && errno == EINTR);
    // A short send sets no errno, so it is reported as EIO.
    if (sent != static_cast<ssize_t>(message.size())) {
        error = sent < 0 ? errno : EIO;
        return false;
    }
    char buffer[8192];
    for (;;) {
        ssize_t got;
        do got = recv(socket.fd, buffer, sizeof buffer, 0);
        while (got < 0 && errno == EINTR);
        // The receive timeout set in open also ends here, as EAGAIN.
        if (got < 0) {
            error = errno;
            return false;
        }
        nlmsghdr header;
        if (static_cast<std::size_t>(got) < sizeof header) continue;
        std::memcpy(&header, buffer, sizeof header);
        // An answer that came after its question timed out is still queued; taking it would give
        // one thread group's numbers to another.
        if (header.nlmsg_seq != socket.sequence) continue;
        answer.assign(buffer, static_cast<std::size_t>(got));
        return true;
    }
}

}  // namespace

bool TaskstatsSocket::open(std::string& why) {
    fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_GENERIC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // An answer that does not come within a second is not coming.
    timeval limit{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const std::string message =
        request(GENL_ID_CTRL, CTRL_CMD_GETFAMILY, ++sequence, CTRL_ATTR_FAMILY_NAME,
                TASKSTATS_GENL_NAME, sizeof TASKSTATS_GENL_NAME);
    std::string answer;
    int error = 0;
    if (!exchange(*this, message, answer, error)) {
        why = std::strerror(error);
        close();
        return false;
    }
    if (!parse_family_id_reply(answer, family)) {
        why = "the kernel has no taskstats family";
        close();
        return false;
    }
    return true;
}

void TaskstatsSocket::close() {
    if (fd >= 0) ::close(fd);
    // Makes a second close do nothing, such as the destructor's after a failed open.
    fd = -1;
}

TaskstatsReply ask_taskstats(TaskstatsSocket& socket, std::uint32_t tgid, TaskDelays& delays,
                             int& error) {
    // The number is raised before sending because exchange accepts only an answer that carries
    // socket.sequence.
    const std::string message = request(socket.family, TASKSTATS_CMD_GET, ++socket.sequence,
                                        TASKSTATS_CMD_ATTR_TGID, &tgid, sizeof tgid);
    std::string answer;
    if (!exchange(socket, message, answer, error)) return TaskstatsReply::error;
    return parse_taskstats_reply(answer, socket.family, delays, error);
}
