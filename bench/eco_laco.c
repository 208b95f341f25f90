/* The bare epoll echo (echo_baseline) waiting the way a poll-based event loop
 * waits, and nothing else: it is echo_baseline.c itself, built with its
 * epoll_wait replaced by espera_como_laco below. That wait polls the epoll
 * descriptor together with three descriptors that never become ready (as a
 * loop's wake-up and listening descriptors), with a timeout (as a loop's next
 * timer), and only then asks epoll_wait(0) which terminal it was. What this
 * costs over echo_baseline is what the wait of such a loop costs, before any of
 * the loop's own work.
 * Usage: eco_laco PORT */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>

static int espera_como_laco(int ep, struct epoll_event *evs, int max, int timeout) {
  (void)timeout; /* the reference waits for ever; a loop wakes for its next timer too */
  static struct pollfd espera[4];
  if (espera[0].events == 0) {
    espera[0] = (struct pollfd){ep, POLLIN, 0};
    for (int i = 1; i < 4; i++) {
      espera[i] = (struct pollfd){eventfd(0, EFD_CLOEXEC), POLLIN, 0};
      if (espera[i].fd < 0) { perror("eventfd"); exit(1); }
    }
  }
  for (;;) {
    int r = poll(espera, 4, 1000);
    if (r < 0) return r;
    if (r > 0) return epoll_wait(ep, evs, max, 0);
  }
}

/* <sys/epoll.h> is in already, so only the server's own call is renamed. */
#define epoll_wait espera_como_laco
#include "echo_baseline.c"
