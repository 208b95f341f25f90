/* The bare epoll echo (echo_baseline) waiting the way a poll-based event loop
 * waits, and nothing else: poll() over its epoll descriptor and three other
 * descriptors that never become ready (as a loop's wake-up and listening
 * descriptors), with a timeout (as a loop's next timer), and only then
 * epoll_wait(0) to learn which terminal it was. Same answers, one read and one
 * write per key. What it costs over echo_baseline is what the wait of such a
 * loop costs, before any of the loop's own work.
 * Usage: eco_laco PORT */
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char **argv) {
  int port = argc > 1 ? atoi(argv[1]) : 5555;
  int ls = socket(AF_INET, SOCK_STREAM, 0), one = 1;
  setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  struct sockaddr_in a = {.sin_family = AF_INET, .sin_port = htons(port)};
  if (bind(ls, (struct sockaddr *)&a, sizeof a) || listen(ls, 64)) { perror("listen"); return 1; }
  int ep = epoll_create1(0);
  struct epoll_event ev = {.events = EPOLLIN, .data.fd = ls};
  epoll_ctl(ep, EPOLL_CTL_ADD, ls, &ev);
  /* Never written to, so never ready: the poll sleeps until the epoll set is. */
  struct pollfd espera[4] = {{ep, POLLIN, 0}, {eventfd(0, 0), POLLIN, 0}, {eventfd(0, 0), POLLIN, 0},
                             {eventfd(0, 0), POLLIN, 0}};
  for (int i = 1; i < 4; i++) if (espera[i].fd < 0) { perror("eventfd"); return 1; }
  struct epoll_event evs[64];
  char buf[65536], out[3 * 65536];
  for (;;) {
    if (poll(espera, 4, 1000) <= 0) continue;
    int n = epoll_wait(ep, evs, 64, 0);
    for (int i = 0; i < n; i++) {
      int fd = evs[i].data.fd;
      if (fd == ls) {
        int c = accept(ls, NULL, NULL);
        if (c < 0) continue;
        setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        struct epoll_event ce = {.events = EPOLLIN, .data.fd = c};
        epoll_ctl(ep, EPOLL_CTL_ADD, c, &ce);
        continue;
      }
      ssize_t r = read(fd, buf, sizeof buf);
      if (r <= 0) { epoll_ctl(ep, EPOLL_CTL_DEL, fd, NULL); close(fd); continue; }
      size_t m = 0;
      for (ssize_t k = 0; k < r; k++) {
        if (buf[k] == 8) { out[m++] = 8; out[m++] = ' '; out[m++] = 8; }
        else out[m++] = buf[k];
      }
      if (write(fd, out, m) < 0) { epoll_ctl(ep, EPOLL_CTL_DEL, fd, NULL); close(fd); }
    }
  }
}
