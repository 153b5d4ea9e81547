// The Dockerfile text of each runtime template, byte for byte as shipped.

#include <array>
#include <cstddef>
#include <string_view>

#include "kelvo/builder/templates.hpp"

namespace kelvo::builder {

namespace {

// A raw string, so the Dockerfile needs no escaping. There are two stages: the first installs
// production dependencies from package.json and its lock file with npm's cache on a cache mount,
// and the second copies only node_modules and the sources. NODE_ENV is declared before the first
// FROM and again after the last, which brings its default into that stage's ENV.
constexpr std::string_view kNode20 = R"dockerfile(# Multi-stage build for Node.js 20
# Optimized for production with minimal image size
# Uses cache mounts for faster rebuilds

ARG NODE_ENV=production

FROM node:20-alpine AS builder
WORKDIR /app

# Install dependencies with npm cache mount
COPY package*.json ./
RUN --mount=type=cache,target=/root/.npm \
    npm ci --only=production

FROM node:20-alpine
WORKDIR /app

# Copy production dependencies
COPY --from=builder /app/node_modules ./node_modules

# Copy application source
COPY . .

# Set environment from the build argument declared above
ARG NODE_ENV
ENV NODE_ENV=${NODE_ENV}

# Run as non-root user
USER node

# Default command - override with your entry point
CMD ["node", "index.js"]
)dockerfile";

// Differs from the Node 20 text only in the version in its heading and in both base images.
constexpr std::string_view kNode22 = R"dockerfile(# Multi-stage build for Node.js 22
# Optimized for production with minimal image size
# Uses cache mounts for faster rebuilds

ARG NODE_ENV=production

FROM node:22-alpine AS builder
WORKDIR /app

# Install dependencies with npm cache mount
COPY package*.json ./
RUN --mount=type=cache,target=/root/.npm \
    npm ci --only=production

FROM node:22-alpine
WORKDIR /app

# Copy production dependencies
COPY --from=builder /app/node_modules ./node_modules

# Copy application source
COPY . .

# Set environment from the build argument declared above
ARG NODE_ENV
ENV NODE_ENV=${NODE_ENV}

# Run as non-root user
USER node

# Default command - override with your entry point
CMD ["node", "index.js"]
)dockerfile";

// pip's --user installs the packages under /root/.local, which is the only directory the final
// stage copies over and puts on PATH, so build-essential stays in the builder stage.
// requirements.txt must exist in the build context, or the COPY fails.
constexpr std::string_view kPython312 = R"dockerfile(# Multi-stage build for Python 3.12
# Optimized for production with minimal image size
# Uses cache mounts for faster rebuilds

FROM python:3.12-slim AS builder
WORKDIR /app

# Install build dependencies if needed
RUN apt-get update && apt-get install -y --no-install-recommends \
    build-essential \
    && rm -rf /var/lib/apt/lists/*

# Install Python dependencies with pip cache mount
COPY requirements.txt ./
RUN --mount=type=cache,target=/root/.cache/pip \
    pip install --user -r requirements.txt

FROM python:3.12-slim
WORKDIR /app

# Copy installed packages from builder
COPY --from=builder /root/.local /root/.local

# Ensure scripts in .local are usable
ENV PATH=/root/.local/bin:$PATH

# Copy application source
COPY . .

# Default command - override with your entry point
CMD ["python", "main.py"]
)dockerfile";

// The same as the Python 3.12 text apart from the version in its heading and in both base images.
constexpr std::string_view kPython313 = R"dockerfile(# Multi-stage build for Python 3.13
# Optimized for production with minimal image size
# Uses cache mounts for faster rebuilds

FROM python:3.13-slim AS builder
WORKDIR /app

# Install build dependencies if needed
RUN apt-get update && apt-get install -y --no-install-recommends \
    build-essential \
    && rm -rf /var/lib/apt/lists/*

# Install Python dependencies with pip cache mount
COPY requirements.txt ./
RUN --mount=type=cache,target=/root/.cache/pip \
    pip install --user -r requirements.txt

FROM python:3.13-slim
WORKDIR /app

# Copy installed packages from builder
COPY --from=builder /root/.local /root/.local

# Ensure scripts in .local are usable
ENV PATH=/root/.local/bin:$PATH

# Copy application source
COPY . .

# Default command - override with your entry point
CMD ["python", "main.py"]
)dockerfile";

// sed takes the binary's name from the first name = "…" line of Cargo.toml and copies the binary
// to the fixed path /app/app. The copy has to happen in the same RUN, because target is a cache
// mount whose contents are not kept in the image layer. Cargo.lock must be present for the COPY to
// succeed.
constexpr std::string_view kRust = R"dockerfile(# Multi-stage build for Rust
# Produces a minimal static binary using musl
# Uses cache mounts for faster rebuilds

FROM rust:alpine AS builder
WORKDIR /app

# Install musl-dev for static linking
RUN apk add --no-cache musl-dev

# Copy manifests first
COPY Cargo.toml Cargo.lock ./

# Copy source
COPY src ./src

# Build with cached cargo registry and target directory
RUN --mount=type=cache,target=/usr/local/cargo/registry \
    --mount=type=cache,target=/usr/local/cargo/git \
    --mount=type=cache,target=/app/target \
    cargo build --release && \
    name=$(sed -n 's/^name *= *"\(.*\)"/\1/p' Cargo.toml | head -n 1) && \
    cp "target/release/$name" /app/app

FROM alpine:latest
WORKDIR /app

# Copy the built binary
COPY --from=builder /app/app ./app

# Default command - override with your binary name
CMD ["./app"]
)dockerfile";

// go.mod and go.sum are copied before the sources so the download layer is reused while they stay
// unchanged. CGO_ENABLED=0 builds a static binary that runs on plain alpine, and ca-certificates
// are added there for outgoing HTTPS.
constexpr std::string_view kGo = R"dockerfile(# Multi-stage build for Go
# Produces a minimal static binary
# Uses cache mounts for faster rebuilds

FROM golang:alpine AS builder
WORKDIR /app

# Install git for private dependencies if needed
RUN apk add --no-cache git

# Copy go mod files first
COPY go.mod go.sum ./

# Download dependencies with cache mounts
RUN --mount=type=cache,target=/go/pkg/mod \
    --mount=type=cache,target=/root/.cache/go-build \
    go mod download

# Copy source and build
COPY . .
RUN --mount=type=cache,target=/go/pkg/mod \
    --mount=type=cache,target=/root/.cache/go-build \
    CGO_ENABLED=0 GOOS=linux go build -ldflags="-w -s" -o app .

FROM alpine:latest
WORKDIR /app

# Add ca-certificates for HTTPS
RUN apk add --no-cache ca-certificates

# Copy the built binary
COPY --from=builder /app/app ./

# Default command
CMD ["./app"]
)dockerfile";

// A single stage on the official image. The deps.ts cache step ignores failure through || true,
// but main.ts must exist for the second cache step to succeed. The process runs as the deno user.
constexpr std::string_view kDeno = R"dockerfile(# Deno runtime image
# Uses official Deno image with sensible defaults

FROM denoland/deno:latest
WORKDIR /app

# Cache dependencies (if using import map or deps.ts)
COPY deno.json* deno.lock* deps.ts* ./
RUN deno cache deps.ts 2>/dev/null || true

# Copy application source
COPY . .

# Cache the main module
RUN deno cache main.ts

# Run as non-root deno user
USER deno

# Default command with common permissions
# Adjust permissions as needed for your application
CMD ["run", "--allow-net", "--allow-read", "--allow-env", "main.ts"]
)dockerfile";

// --frozen-lockfile refuses to change the lock file and --production skips development
// dependencies; package.json is always copied, and bun.lockb only when it matches.
constexpr std::string_view kBun = R"dockerfile(# Multi-stage build for Bun
# Optimized for production with minimal image size

FROM oven/bun:latest AS builder
WORKDIR /app

# Install dependencies first for better layer caching
COPY package.json bun.lockb* ./
RUN bun install --frozen-lockfile --production

FROM oven/bun:latest
WORKDIR /app

# Copy production dependencies
COPY --from=builder /app/node_modules ./node_modules

# Copy application source
COPY . .

# Run as non-root user
USER bun

# Default command - override with your entry point
CMD ["bun", "run", "index.ts"]
)dockerfile";

// In the order of Runtime.
constexpr std::array kDockerfiles{kNode20, kNode22, kPython312, kPython313,
                                  kRust,   kGo,     kDeno,      kBun};

}  // namespace

// Indexes kDockerfiles by the enum's value, so that array must list the texts in the order of
// Runtime, and runtime must be one of its eight enumerators; the view points at static text.
std::string_view runtime_dockerfile(Runtime runtime) {
    return kDockerfiles[static_cast<std::size_t>(runtime)];
}

}  // namespace kelvo::builder
