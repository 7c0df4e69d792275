#!/usr/bin/env python3
"""Summarises the record a pool built with LUMIVEX_PARALLEL_LOOPS_TRACE=ON
writes (to the file LUMIVEX_PARALLEL_LOOPS_TRACE names): per loop size, the
median call, how late the workers start, the time threads spend off their
cores inside and between tasks, the wait at the end, and how many tasks are
in progress through each tenth of a call.

Lines: "L id size threads callerTasks slept posted callerDone lastEnd returned"
and "T loop slot index wall0 wall1 cpu0 cpu1" (ns, CLOCK_MONOTONIC and the
thread's own processor time)."""
import collections
import statistics
import sys


def load(path):
    loops, tasks = {}, collections.defaultdict(list)
    with open(path) as f:
        for line in f:
            p = line.split()
            if p[0] == 'L':
                loops[int(p[1])] = dict(size=int(p[2]), threads=int(p[3]), posted=int(p[6]),
                                        done=int(p[7]), last=int(p[8]), ret=int(p[9]))
            elif p[0] == 'T':
                tasks[int(p[1])].append(tuple(int(x) for x in p[2:]))
    return loops, tasks


def summarise(path, skip=3):
    loops, tasks = load(path)
    by_size = collections.defaultdict(list)
    for i in sorted(loops)[skip:]:
        by_size[loops[i]['size']].append(i)
    for size, ids in sorted(by_size.items()):
        rows, tenths = [], [0.0] * 10
        for i in ids:
            L, T = loops[i], tasks[i]
            wall = L['ret'] - L['posted']
            per = collections.defaultdict(list)
            for slot, _, w0, w1, c0, c1 in T:
                per[slot].append((w0, w1, c0, c1))
            start = [min(t[0] for t in v) - L['posted'] for v in per.values()]
            inside = sum(t[1] - t[0] for v in per.values() for t in v)
            cpu = sum(t[3] - t[2] for v in per.values() for t in v)
            between = sum(max(t[1] for t in v) - min(t[0] for t in v) - sum(t[1] - t[0] for t in v)
                          for v in per.values())
            rows.append(dict(wall=wall, start=statistics.median(start), late=max(start), off=inside - cpu,
                             between=between, cpu=cpu / L['threads'], end=L['ret'] - max(t[3] for t in T)))
            for _, _, w0, w1, _, _ in T:
                for b in range(10):
                    lo, hi = L['posted'] + wall * b / 10, L['posted'] + wall * (b + 1) / 10
                    if min(hi, w1) > max(lo, w0):
                        tenths[b] += (min(hi, w1) - max(lo, w0)) / (wall / 10)

        def med(k):
            return statistics.median(r[k] for r in rows)
        print(f'{path}: {len(ids)} loops of {size} tasks, {loops[ids[0]]["threads"]} threads')
        print(f'  call {med("wall") / 1e6:.2f} ms (task processor time / threads {med("cpu") / 1e6:.2f} ms)')
        print(f'  workers start {med("start") / 1e3:.0f} us after the call (latest {med("late") / 1e3:.0f} us)')
        print(f'  off their cores: inside tasks {med("off") / 1e6:.1f} ms, between tasks {med("between") / 1e6:.1f} ms'
              ' (summed over threads)')
        print(f'  call returns {med("end") / 1e3:.0f} us after the last task ended')
        print('  tasks in progress by tenth:', [round(x / len(ids), 1) for x in tenths])


if __name__ == '__main__':
    for p in sys.argv[1:]:
        summarise(p)
