#!/usr/bin/python3
"""A player's line in front of a server on loopback, for the bench's line rows.

Every connection accepted on 127.0.0.1:LISTEN_PORT is relayed to SERVER_PORT on 127.0.0.1. Each direction
holds every byte DELAY_MS before passing it on; the bytes towards the client share one link of
RATE_MBIT megabits a second, in the order they left the server (so many connections split the
line, as they would on a player's); and a new connection's first bytes reach the server no sooner
than a round trip after it was accepted, which is what a TCP handshake costs on such a line. Each
connection holds at most 512 KiB it has read and not yet passed on, then reads no more until it
has (so a large download paces itself to the line instead of being read ahead whole).

    line_relay.py LISTEN_PORT SERVER_PORT [DELAY_MS [RATE_MBIT]]   (defaults 20 ms each way, 100 Mbit/s)

Prints "listening" once it listens; ends on SIGTERM. On SIGUSR1 it prints one line of what it has
carried since it started, "carried DOWN UP CONNECTIONS": the bytes passed on to clients, the bytes
passed on to the server (each counted once written to its side) and the connections accepted, so
that a bench can read what a command fetched through it from the difference of two such lines.
"""
import asyncio
import collections
import signal
import sys

listen_port = int(sys.argv[1])
server_port = int(sys.argv[2])
delay = (float(sys.argv[3]) if len(sys.argv) > 3 else 20.0) / 1000.0
rate = (float(sys.argv[4]) if len(sys.argv) > 4 else 100.0) * 1e6 / 8.0  # bytes a second
held_most = 512 * 1024
piece = 64 * 1024


class Link:
    """The line towards the client, shared by every connection: a piece leaves once the pieces
    before it have, at the line's rate."""

    def __init__(self):
        self.free_at = 0.0

    def leaves(self, now, size):
        self.free_at = max(self.free_at, now) + size / rate
        return self.free_at


downstream = Link()
carried = {"down": 0, "up": 0, "connections": 0}


async def carry(reader, writer, when, counter):
    """Passes what `reader` gives to `writer`, each piece at when(now, size); EOF in its turn. Every
    byte written is added to carried[counter]."""
    loop = asyncio.get_running_loop()
    pieces = collections.deque()  # (time to pass it on, bytes or None for the end)
    held = 0
    arrived = asyncio.Event()
    room = asyncio.Event()
    room.set()

    async def read():
        nonlocal held
        try:
            while True:
                await room.wait()
                data = await reader.read(piece)
                now = loop.time()
                pieces.append((when(now, len(data)), data or None))
                arrived.set()
                if not data:
                    return
                held += len(data)
                if held >= held_most:
                    room.clear()
        except (ConnectionError, OSError):
            pieces.append((loop.time(), None))
            arrived.set()

    reading = asyncio.ensure_future(read())
    try:
        while True:
            while not pieces:
                arrived.clear()
                await arrived.wait()
            at, data = pieces.popleft()
            wait = at - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if data is None:
                if writer.can_write_eof():
                    writer.write_eof()
                return
            writer.write(data)
            carried[counter] += len(data)
            await writer.drain()
            held -= len(data)
            if held < held_most:
                room.set()
    except (ConnectionError, OSError):
        pass
    finally:
        reading.cancel()


async def relay(client_reader, client_writer):
    accepted = asyncio.get_running_loop().time()
    carried["connections"] += 1
    try:
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", server_port)
    except OSError:
        client_writer.close()
        return
    # The client's first bytes were sent once its handshake took a round trip; they arrive one
    # way later.
    first = accepted + 3 * delay
    up = carry(client_reader, server_writer, lambda now, size: max(now + delay, first), "up")
    down = carry(server_reader, client_writer, lambda now, size: downstream.leaves(now, size) + delay, "down")
    done, pending = await asyncio.wait(
        [asyncio.ensure_future(up), asyncio.ensure_future(down)], return_when=asyncio.FIRST_COMPLETED
    )
    # A side that closed ends the other once what it sent has gone through.
    if pending:
        await asyncio.wait(pending, timeout=delay * 4 + 1)
    for task in pending:
        task.cancel()
    for writer in (client_writer, server_writer):
        writer.close()


async def main():
    server = await asyncio.start_server(relay, "127.0.0.1", listen_port, backlog=1024)
    stop = asyncio.Event()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set)
    asyncio.get_running_loop().add_signal_handler(
        signal.SIGUSR1, lambda: print("carried %(down)d %(up)d %(connections)d" % carried, flush=True))
    print("listening", flush=True)  # once a signal it takes can no longer end it
    await stop.wait()
    server.close()


asyncio.run(main())
